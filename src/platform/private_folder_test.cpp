// The private folder of a run: its own under $TMPDIR and closed to other users, its files by
// DOS name with none outside it, and gone with everything in it at its end and on a fatal
// signal.
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

bool Within(const std::string& path, const std::string& folder) {
  return path.rfind(folder + "/", 0) == 0;
}

TEST(PrivateFolder, HoldsItsFilesAloneAndGoesWithThem) {
  std::string error;
  auto folder = PrivateFolder::Make("zt-private-test-", error);
  ASSERT_TRUE(folder) << error;
  const fs::path path = folder->path();
  EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(path.filename().string().rfind("zt-private-test-", 0), 0u) << path;
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all);  // no other user gets in

  int open_error = -1;
  auto file = folder->dos().Open("WORK.DAT", OpenMode::kRandom, open_error);
  ASSERT_TRUE(file) << open_error;
  EXPECT_EQ(file->Write(0, "records"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_TRUE(fs::exists(path / "WORK.DAT"));
  // No name reaches outside it, from the drive's root or up from the folder.
  for (const char* name : {"\\..\\OUT.DAT", "C:\\..\\OUT.DAT", "..\\..\\OUT.DAT", "C:OUT.DAT"}) {
    EXPECT_TRUE(Within(folder->dos().HostPath(name), path.string())) << name;
  }
  // Nor is anything printed from it.
  EXPECT_FALSE(folder->dos().Open("LPT1:", OpenMode::kOutput, open_error));
  EXPECT_EQ(open_error, dos_error::kDeviceFault);

  fs::create_directory(path / "inner");
  std::ofstream(path / "inner" / "more.txt") << "x";
  folder.reset();
  EXPECT_FALSE(fs::exists(path));
}

TEST(PrivateFolder, AFolderThatCannotBeMadeSaysWhy) {
  const char* old = std::getenv("TMPDIR");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TMPDIR", "/nonexistent/zt-private-test", 1);
  std::string error;
  auto folder = PrivateFolder::Make("zt-private-test-", error);
  if (saved) {
    ::setenv("TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(folder);
  EXPECT_FALSE(error.empty());
}

void OnTerm(int) {
  RemoveFilesLeftBySignal();
  _exit(0);
}

TEST(PrivateFolder, AFatalSignalRemovesItAfterTheFilesRegisteredInIt) {
  int path_pipe[2];
  ASSERT_EQ(::pipe(path_pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(path_pipe[0]);
    std::signal(SIGTERM, OnTerm);
    std::string error;
    auto folder = PrivateFolder::Make("zt-private-test-", error);
    if (!folder) _exit(2);
    // Registered after the folder: the handler still takes the file first.
    const std::string work = folder->path() + "/ZTTEMPAH.DAT";
    std::ofstream(work) << "x";
    RemovedOnSignal on_signal(work);
    const std::string line = folder->path() + "\n";
    if (::write(path_pipe[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      _exit(3);
    }
    std::raise(SIGTERM);
    _exit(1);
  }
  ::close(path_pipe[1]);
  std::string path;
  char c = 0;
  while (::read(path_pipe[0], &c, 1) == 1 && c != '\n') path += c;
  ::close(path_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(fs::exists(path)) << path;
}

}  // namespace
}  // namespace zt::platform
