// The host file helpers: names found without regard to case, a file replaced whole or not at
// all (keeping what it replaces: permissions, owner, links), writes that fail, and the
// one-folder DOS view's paths.
#include "platform/host_files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/folder_dos.h"
#include "platform/signal_cleanup.h"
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

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

ReplaceOptions UserOutput() {
  ReplaceOptions options;
  options.userOutput = true;
  return options;
}

TEST(HostFiles, AReplacedFileKeepsItsPermissionsButNoSetIdBits) {
  struct Case {
    mode_t before, after;
  } cases[] = {{0600, 0600}, {0640, 0640},  {0644, 0644},  {0444, 0444},
               {0750, 0750}, {04755, 0755}, {02770, 0770}, {0604, 0604}};
  for (const bool user_output : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << std::oct << c.before << " user output " << user_output);
      testing::TempFolderDos folder;
      folder.WriteFile("chart.txt", "old");
      ASSERT_EQ(::chmod(folder.Path("chart.txt").c_str(), c.before), 0);
      std::string error;
      ASSERT_TRUE(ReplaceFile(folder.Path("chart.txt").string(), "new", error,
                              user_output ? UserOutput() : ReplaceOptions{}))
          << error;
      EXPECT_EQ(folder.ReadFile("chart.txt"), "new");
      EXPECT_EQ(ModeOf(folder.Path("chart.txt")), c.after);
      EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"chart.txt"});
    }
  }
}

TEST(HostFiles, AReplacedFileKeepsItsOwnerOrIsOpenToNoMoreThanBefore) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other owners";
  testing::TempFolderDos folder;
  ASSERT_EQ(::chmod(folder.dir().c_str(), 0777), 0);
  const std::string path = folder.Path("chart.txt").string();
  folder.WriteFile("chart.txt", "old");
  ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string error;
  // Root gives the new file the old owner and group.
  ASSERT_TRUE(ReplaceFile(path, "new", error, UserOutput())) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Its owner, who is not in group 23456, can keep only the owner: the group's bits go, as
  // the new file's own group never could read the old one.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string child_error;
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(12345) == 0 &&
                    ReplaceFile(path, "newer", child_error, UserOutput());
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(folder.ReadFile("chart.txt"), "newer");
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A user's output named by a link is written where the link ends, the link kept; the
// programs' own files never write through a link (the folder may be someone else's).
TEST(HostFiles, ALinkIsWrittenThroughForAUserOutputOnly) {
  struct Case {
    const char* name;
    std::string link;  // the link in the folder out/
    bool user_output;
    bool ok;
    std::string says;     // in the error
    std::string target;   // then holds (empty: untouched, "old")
    std::string at_link;  // what reading through out/chart.txt gives
  } cases[] = {
      {"to a file in another folder", "../in/chart.txt", true, true, "", "new", "new"},
      {"through a second link", "../in/link.txt", true, true, "", "new", "new"},
      {"through a linked folder", "../in/self/chart.txt", true, true, "", "new", "new"},
      {"ending nowhere", "../in/none.txt", true, false, "does not exist", "old", ""},
      {"to a folder", "../in", true, false, "cannot replace", "old", ""},
      {"own file: the link is replaced", "../in/chart.txt", false, true, "", "old", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolderDos folder;
    folder.WriteFile("in/chart.txt", "old");
    ASSERT_EQ(::chmod(folder.Path("in/chart.txt").c_str(), 0600), 0);
    fs::create_directory_symlink(".", folder.Path("in/self"));
    fs::create_symlink("chart.txt", folder.Path("in/link.txt"));
    fs::create_directory(folder.Path("out"));
    const fs::path link = folder.Path("out/chart.txt");
    fs::create_symlink(c.link, link);
    std::string error;
    EXPECT_EQ(
        ReplaceFile(link.string(), "new", error, c.user_output ? UserOutput() : ReplaceOptions{}),
        c.ok)
        << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(folder.ReadFile("in/chart.txt"), c.target);
    EXPECT_EQ(ModeOf(folder.Path("in/chart.txt")), 0600u);
    EXPECT_EQ(fs::is_symlink(link), c.user_output);
    if (c.ok) {
      EXPECT_EQ(folder.ReadFile("out/chart.txt"), c.at_link);
    }
    // Nothing beside either end.
    EXPECT_EQ(Names(folder.Path("in")),
              (std::vector<std::string>{"chart.txt", "link.txt", "self"}));
    EXPECT_EQ(Names(folder.Path("out")), std::vector<std::string>{"chart.txt"});
  }
}

// A file of several names is refused as a user's output: written in place the other names
// would see a torn file on a failure, renamed over they would keep the old one unseen. The
// programs' own files are replaced by name, whatever else shares them.
TEST(HostFiles, AFileOfSeveralNamesIsRefusedAsAUserOutput) {
  for (const bool user_output : {true, false}) {
    SCOPED_TRACE(user_output ? "user output" : "own file");
    testing::TempFolderDos folder;
    folder.WriteFile("chart.txt", "old");
    ASSERT_EQ(::link(folder.Path("chart.txt").c_str(), folder.Path("copy.txt").c_str()), 0);
    ASSERT_EQ(::link(folder.Path("chart.txt").c_str(), folder.Path("again.txt").c_str()), 0);
    std::string error;
    EXPECT_EQ(ReplaceFile(folder.Path("chart.txt").string(), "new", error,
                          user_output ? UserOutput() : ReplaceOptions{}),
              !user_output);
    if (user_output) {
      EXPECT_NE(error.find("chart.txt has 2 other hard links; a new file there would part it "
                           "from them: give another name"),
                std::string::npos)
          << error;
    }
    EXPECT_EQ(folder.ReadFile("chart.txt"), user_output ? "old" : "new");
    EXPECT_EQ(folder.ReadFile("copy.txt"), "old");
    EXPECT_EQ(Names(folder.dir()),
              (std::vector<std::string>{"again.txt", "chart.txt", "copy.txt"}));
  }
}

TEST(HostFiles, ANamedPipeIsWrittenIntoAsAUserOutputAndReplacedAsAnOwnFile) {
  // As /dev/null or /dev/stdout given as an output file: written as a stream, never renamed
  // over (which would take the device away from every program), also through a link.
  for (const char* name : {"out.fifo", "link"}) {
    SCOPED_TRACE(name);
    testing::TempFolderDos folder;
    const std::string pipe = folder.Path("out.fifo").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("out.fifo", folder.Path("link"));
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(ReplaceFile(folder.Path(name).string(), "chart\n", error, UserOutput())) << error;
    struct stat st {};
    ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    char buf[16] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "chart\n");
    ::close(reader);
    EXPECT_EQ(Names(folder.dir()), (std::vector<std::string>{"link", "out.fifo"}));
  }
  // A program's own file is never opened where it is: a pipe there (a hostile folder's) is
  // replaced, without waiting for a reader that never comes.
  testing::TempFolderDos folder;
  const std::string pipe = folder.Path("ZTOPTION.DT5").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  EXPECT_TRUE(ReplaceFile(pipe, "options", error)) << error;
  EXPECT_EQ(folder.ReadFile("ZTOPTION.DT5"), "options");
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"ZTOPTION.DT5"});
}

void OnTermSignal(int) {
  RemoveFilesLeftBySignal();
  _exit(3);
}

// The file aside is registered for removal on a signal while it exists: a program killed
// before the rename leaves the old file and nothing beside it.
TEST(HostFiles, ASignalBeforeTheRenameLeavesTheOldFileAndNothingBeside) {
  testing::TempFolderDos folder;
  folder.WriteFile("chart.txt", "old");
  std::string seen;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, OnTermSignal);
    ReplaceOptions options = UserOutput();
    options.beforeRename = [](const std::string& temp) {
      // The whole new file is aside, the old one in place.
      std::ifstream in(temp);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes != "new") _exit(1);
      raise(SIGTERM);
    };
    std::string error;
    (void)ReplaceFile(folder.Path("chart.txt").string(), "new", error, options);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_EQ(folder.ReadFile("chart.txt"), "old");
  EXPECT_EQ(Names(folder.dir()), std::vector<std::string>{"chart.txt"});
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
  // The message names the file asked for, never the temporary one beside it.
  const std::string wanted = folder.Path("NONE/X.TXT").string();
  EXPECT_FALSE(ReplaceFile(wanted, "new", error));
  EXPECT_EQ(error.rfind("cannot write " + wanted + " ", 0), 0u) << error;
  EXPECT_EQ(error.find(".tmp"), std::string::npos) << error;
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
