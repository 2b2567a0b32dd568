// zt-import and zt-setup --import as a user runs them, with standard error not a terminal: no
// progress line, the report in UTF-8, --quiet keeping only the counts, Ctrl+C a clean stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/record_layouts.h"
#include "platform/testing/test_platform.h"

namespace zt {
namespace {

// Runs zt-import on the file with these options; standard error as it was written.
std::string RunImport(platform::TestPlatform& tp, const std::string& options, int& status) {
  const std::string err = (tp.dir() / "err.txt").string();
  const std::string command = std::string(ZT_IMPORT) + " --replace " + options + " " +
                              (tp.dir() / "in.ged").string() + " " + (tp.dir() / "DB").string() +
                              " 2>" + err + " </dev/null";
  status = std::system(command.c_str());
  std::ifstream in(err, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ImportCli, NoProgressWithoutATerminalAndQuietKeepsTheCounts) {
  platform::TestPlatform tp;
  tp.WriteFile("in.ged",
               "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n"
               "1 NAME Johann Georg Friedrich Wilhelm /Müller-Lüdenscheidt/ von Oberhausen\n"
               "0 @I2@ INDI\n1 NAME Анна /Иванова/\n0 TRLR\n");
  int status = 0;
  const std::string full = RunImport(tp, "", status);
  EXPECT_EQ(status, 0) << full;
  EXPECT_EQ(full.find('\r'), std::string::npos) << full;
  EXPECT_NE(full.find("line 4: repaired: name shortened to \"Johann Müller-Lüdenscheidt"),
            std::string::npos)
      << full;
  EXPECT_NE(full.find("names: 1 transliterated (Cyrillic 1)\n"), std::string::npos) << full;

  const std::string quiet = RunImport(tp, "--quiet", status);
  EXPECT_EQ(status, 0) << quiet;
  EXPECT_EQ(quiet.find("line 4"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("people 2, families 0"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("names: 1 transliterated (Cyrillic 1)\n"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("0 lines skipped, 1 repaired\n"), std::string::npos) << quiet;
}

// Ctrl+C stops either program cleanly however early it comes: the child starts with SIGINT
// held, as it is once the import runs, so the signal sent at once waits for the first poll.
// The input is a named pipe nobody writes to, which nothing but the cancel can end.
TEST(ImportCli, CtrlCStopsEitherProgramAndLeavesNoDatabaseNorWorkFolder) {
  platform::TestPlatform tp;
  const std::string db = (tp.dir() / "DB").string();
  const std::string pipe = (tp.dir() / "family.ged").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {
      {ZT_IMPORT, pipe, db},
      {ZT_SETUP, db, "--import", pipe},
  };
  for (const auto& command : commands) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    posix_spawnattr_setsigmask(&attr, &held);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(::kill(pid, SIGINT), 0);

    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << argv[0] << " did not stop on Ctrl+C";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status)) << argv[0] << " died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130) << argv[0];
    if (std::filesystem::exists(db)) {
      for (const auto& entry : std::filesystem::directory_iterator(db)) {
        const std::string name = entry.path().filename().string();
        for (const database::FileLayout& file : database::kFileLayouts) {
          EXPECT_NE(name, file.file_name) << argv[0] << " left " << name;
        }
        EXPECT_EQ(name.rfind(".zt-import", 0), std::string::npos) << argv[0] << " left " << name;
      }
    }
  }
}

}  // namespace
}  // namespace zt
