// The host file helpers: names found without regard to case, a file replaced whole or not at
// all, writes that fail, and the one-folder DOS view's paths.
#include "platform/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/folder_dos.h"
#include "platform/testing/faulty_dos.h"
#include "platform/testing/temp_folder_dos.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostFiles, FindsTheExactNameFirstThenTheFirstSpellingInByteOrder) {
  struct Case {
    std::vector<std::string> entries;
    std::string wanted;
    std::string found;
    std::vector<std::string> all;  // EntriesBlind
  } cases[] = {
      {{"ZTPERSON.DT5"}, "ZTPERSON.DT5", "ZTPERSON.DT5", {"ZTPERSON.DT5"}},
      {{"ztperson.dt5"}, "ZTPERSON.DT5", "ztperson.dt5", {"ztperson.dt5"}},
      {{"ztperson.dt5", "ZtPerson.Dt5"},
       "ZTPERSON.DT5",
       "ZtPerson.Dt5",
       {"ZtPerson.Dt5", "ztperson.dt5"}},
      {{"ztperson.dt5", "ZTPERSON.DT5"},
       "ztperson.dt5",
       "ztperson.dt5",
       {"ZTPERSON.DT5", "ztperson.dt5"}},
      {{"ZTPERSON.DT", "ZTPERSON.DT55", "XTPERSON.DT5"}, "ZTPERSON.DT5", "", {}},
      // Only ASCII letters fold: the UTF-8 of an accented letter is compared as it is.
      {{"M\xC3\xBCLLER"}, "m\xC3\xBCller", "M\xC3\xBCLLER", {"M\xC3\xBCLLER"}},
      {{"M\xC3\x9CLLER"}, "m\xC3\xBCller", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted + " among " + ::testing::PrintToString(c.entries));
    testing::TempFolderDos folder;
    for (const auto& e : c.entries) folder.WriteFile(e, "x");
    int error = -1;
    EXPECT_EQ(FindEntryBlind(folder.dir().string(), c.wanted, error), c.found);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(EntriesBlind(folder.dir().string(), c.wanted), c.all);
  }
  EXPECT_TRUE(EntriesBlind("/no/such/folder", "X").empty());
}

TEST(HostFiles, ReplaceFileSwapsInTheWholeFileAndLeavesNothingBeside) {
  testing::TempFolderDos folder;
  const std::string path = folder.Path("ZTOPTION.DT5").string();
  std::string error;
  ASSERT_TRUE(ReplaceFile(path, "first", error)) << error;
  EXPECT_EQ(folder.ReadFile("ZTOPTION.DT5"), "first");
  ASSERT_TRUE(ReplaceFile(path, std::string(100000, 'y'), error)) << error;
  EXPECT_EQ(folder.ReadFile("ZTOPTION.DT5"), std::string(100000, 'y'));
  ASSERT_TRUE(ReplaceFile(path, "", error)) << error;
  EXPECT_EQ(folder.ReadFile("ZTOPTION.DT5"), "");
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"ZTOPTION.DT5"});
}

TEST(HostFiles, ReplacingANamedPipeWritesIntoItAndKeepsIt) {
  // As /dev/null or /dev/stdout given as an output file: written as a stream, never renamed
  // over (which would take the device away from every program).
  testing::TempFolderDos folder;
  const std::string pipe = folder.Path("out.fifo").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_TRUE(ReplaceFile(pipe, "chart\n", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
  EXPECT_EQ(std::string(buf, 6), "chart\n");
  ::close(reader);
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"out.fifo"});  // nothing beside it
}

TEST(HostFiles, AFailedReplaceSaysWhyAndLeavesTheFolderAsItWas) {
  testing::TempFolderDos folder;
  folder.WriteFile("SUB/KEEP.TXT", "kept");
  std::string error;
  // A folder in the way of the rename: the old entry stays, the temporary file goes.
  EXPECT_FALSE(ReplaceFile(folder.Path("SUB").string(), "new", error));
  EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
  EXPECT_EQ(folder.ReadFile("SUB/KEEP.TXT"), "kept");
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"SUB"});
  // No folder to write in.
  error.clear();
  EXPECT_FALSE(ReplaceFile(folder.Path("NONE/X.TXT").string(), "new", error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"SUB"});
}

TEST(HostFiles, AFolderIsReadOnlyWhenItsRightsSaySo) {
  testing::TempFolderDos folder;
  fs::create_directory(folder.Path("open"));
  fs::create_directory(folder.Path("closed"));
  fs::permissions(folder.dir(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder.Path("open"), fs::perms::all);
  testing::ReadOnlyForUnprivileged(folder.Path("closed"));
  struct Case {
    std::string folder;
    bool read_only;
  } cases[] = {
      {folder.Path("open").string(), false},
      {folder.Path("closed").string(), true},
      {folder.Path("missing").string(), false},  // not known: the open that follows says why
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::RunUnprivileged([&] { return FolderReadOnly(c.folder) ? 1 : 0; }),
              c.read_only ? 1 : 0)
        << c.folder;
  }
  EXPECT_FALSE(FolderReadOnly(folder.dir().string()));  // the test's own folder
  testing::ReadOnlyForUnprivileged(folder.Path("closed"), true);
}

TEST(HostFiles, WritesAndClosesThatFailSaySo) {
  UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.valid());
  errno = 0;
  EXPECT_FALSE(WriteAll(full.get(), "bytes"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(WriteAll(full.get(), ""));  // nothing to write is no failure
  EXPECT_TRUE(full.Close());
  EXPECT_FALSE(full.valid());
  EXPECT_FALSE(full.Close());  // closed once only
  EXPECT_EQ(errno, EBADF);

  UniqueFd moved(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const int fd = moved.get();
  UniqueFd owner(std::move(moved));
  EXPECT_FALSE(moved.valid());
  EXPECT_EQ(owner.get(), fd);
}

TEST(FolderDos, DosPathsLandInTheOneFolder) {
  const fs::path dir = "/data/family";
  FolderDos dos(dir);
  struct Case {
    const char* dos_path;
    std::string host;
  } cases[] = {
      {"ZTPERSON.DT5", (dir / "ZTPERSON.DT5").string()},
      {"C:\\DB\\ZTMARR.DT5", (dir / "DB/ZTMARR.DT5").string()},
      {"\\ZTMAIL.DT5", (dir / "ZTMAIL.DT5").string()},
      {"db/ztsource.dt5", (dir / "db/ztsource.dt5").string()},
      {"NUL:", ""},
      {"C:", ""},
      {"", ""},
      {"\\", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos_path);
    EXPECT_EQ(dos.HostPath(c.dos_path), c.host);
  }
}

TEST(FolderDos, FindsAndDeletesFilesButOpensNoneByHandle) {
  testing::TempFolderDos folder;
  folder.WriteFile("ZTPERSON.DT5", "x");
  FolderDos dos(folder.dir());
  EXPECT_EQ(dos.FindFirst("ZTPERSON.DT5"), find_result::kFound);
  EXPECT_EQ(dos.FindFirst("NUL:"), find_result::kNoSuchFile);
  int error = 0;
  EXPECT_EQ(dos.Open("ZTPERSON.DT5", OpenMode::kInput, error), nullptr);
  EXPECT_EQ(error, dos_error::kPathFileAccess);
  EXPECT_EQ(dos.Delete("ZTPERSON.DT5"), 0);
  EXPECT_EQ(dos.FindFirst("ZTPERSON.DT5"), find_result::kNoSuchFile);
  EXPECT_EQ(dos.Delete("ZTPERSON.DT5"), dos_error::kFileNotFound);
}

}  // namespace
}  // namespace zt::platform
