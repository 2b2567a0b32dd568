// A working folder the user may only read (another user's folder, a read-only disk), charted by
// zt-timeline to the screen (the whole program over the test machine) and by zt-chart (the
// program as run): the chart comes out, what the programs would write goes to a private
// folder or is refused with a message that says why, and nothing in the folder changes.
// Each test runs twice: as another user (root may write anywhere, so under root the programs
// run as nobody in a folder only root may write, and any other user in a folder made read-only
// for its owner), and as root on a read-only bind mount of the folder, made in a mount
// namespace of the test's own (skipped where there is none).
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"
#include "setup/setup.h"
#include "shell/program.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadOnlyForUnprivileged;
using platform::testing::RunUnprivileged;

// What an event read from the spare copy of the events file is called on the chart.
constexpr const char* kSpareEvent = "Read where it lies";

// Every entry of the folder and the folder itself: name, kind and mode, size, change times.
std::string Listing(const fs::path& dir) {
  std::vector<std::string> lines;
  auto add = [&](const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    std::ostringstream line;
    line << fs::relative(path, dir).string() << ' ' << std::oct << st.st_mode << std::dec << ' '
         << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ' '
         << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec;
    lines.push_back(line.str());
  };
  add(dir);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) add(entry.path());
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<fs::path> Entries(const fs::path& dir) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What went wrong in a child process that runs as another user: told on its standard error,
// counted in its exit status (the test's expectations cannot reach across the fork).
class Problems {
 public:
  void Expect(bool ok, const std::string& what) {
    if (ok) return;
    std::cerr << "read-only folder: " << what << "\n";
    ++count_;
  }
  int Count() const { return std::min(count_, 100); }

 private:
  int count_ = 0;
};

enum class Reader { kAnotherUser, kReadOnlyMount };

const char* ReaderName(Reader reader) {
  return reader == Reader::kAnotherUser ? "AnotherUser" : "ReadOnlyMount";
}
void PrintTo(Reader reader, std::ostream* os) {
  *os << ReaderName(reader);
}

// Runs check in a child process whose mounts are its own, with folder bound read-only onto
// itself; the mount goes with the child. 255 when the mount cannot be made.
int OnReadOnlyMount(const fs::path& folder, const std::function<int()>& check) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      ::_exit(255);
    }
    ::_exit(check() & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demo family's working folder as zt-setup makes it, without ZTEVENTS.TXT (its spare copy
// is then all there is, with one event of its own), that the reader may only read; a temporary
// folder of the reader's own beside it.
class ReadOnlyFolder : public ::testing::TestWithParam<Reader> {
 protected:
  void SetUp() override {
    if (GetParam() == Reader::kReadOnlyMount &&
        (::geteuid() != 0 || OnReadOnlyMount(m_.dir(), [] { return 0; }) != 0)) {
      GTEST_SKIP() << "no read-only bind mount here: it needs root and a mount namespace of "
                      "the test's own (the test as another user runs all the same)";
    }
    std::ostringstream out, err;
    ASSERT_EQ(setup::RunSetup(
                  {m_.dir().string(), "--import", std::string(ZT_DATA_DIR) + "/demo-family.ged"},
                  out, err),
              0)
        << err.str();
    fs::remove(m_.dir() / "ZTEVENTS.TXT");
    m_.WriteFile("ZTEVENTS.ZTP", setup::EventsFileBytes() + "1750      " + kSpareEvent + "\r\n");
    if (GetParam() == Reader::kAnotherUser) ReadOnlyForUnprivileged(m_.dir());
    scratch_ = m_.dir().string() + ".tmp";
    fs::create_directory(scratch_);
    // Under root the folder is for nobody, who may write there (as in /tmp).
    fs::permissions(scratch_, ::geteuid() == 0 ? fs::perms::all : fs::perms::owner_all);
    before_ = Listing(m_.dir());
    // The user's own $TMPDIR; a user other than root runs the programs in this process.
    if (const char* tmpdir = std::getenv("TMPDIR")) saved_tmpdir_ = tmpdir;
  }
  void TearDown() override {
    if (saved_tmpdir_) {
      ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ec;
    fs::remove_all(scratch_, ec);
    fs::remove(scratch_.parent_path() / (scratch_.filename().string() + ".zt-chart"), ec);
    ReadOnlyForUnprivileged(m_.dir(), true);
  }

  // Runs check as the reader of the folder and returns its result.
  int AsReader(const std::function<int()>& check) {
    return GetParam() == Reader::kAnotherUser ? RunUnprivileged(check)
                                              : OnReadOnlyMount(m_.dir(), check);
  }

  platform::TestPlatform m_;
  fs::path scratch_;    // the reader's $TMPDIR
  std::string before_;  // the listing of the folder before any program ran
  std::optional<std::string> saved_tmpdir_;
};

TEST_P(ReadOnlyFolder, TimelineChartsItOnTheScreen) {
  const int problems = AsReader([&] {
    Problems p;
    ::setenv("TMPDIR", scratch_.c_str(), 1);
    auto& keys = m_.keyboard;
    auto shown = [&](std::string_view text) {
      return m_.screen.Snapshot().find(text) != std::string::npos;
    };
    // Person 100: a chart of a screen, events (the default answer) included.
    keys.PushKeys("100{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
    keys.PushCheck([&] {
      p.Expect(shown("Use arrow keys to shift"),
               "no chart on the screen:\n" + m_.screen.Snapshot());
      p.Expect(shown("Maria von Stein"), "the chart lacks its person");
      p.Expect(shown(kSpareEvent), "the chart lacks the event of ZTEVENTS.ZTP");
      // The work file lies in a private folder while the chart is shown.
      const std::vector<fs::path> aside = Entries(scratch_);
      p.Expect(aside.size() == 1 && aside[0].filename().string().rfind("zt-work-", 0) == 0,
               "no single private folder in $TMPDIR");
      if (aside.size() != 1) return;
      p.Expect(fs::status(aside[0]).permissions() == fs::perms::owner_all,
               "the private folder is open to others");
      p.Expect(fs::exists(aside[0] / "ZTTEMPAH.DAT"), "the work file is not in it");
    });
    keys.PushKeys("{Esc}");
    // Another destination for the main program, which the options file cannot take.
    keys.PushKeys("{F9}{Enter}");
    int status = -1;
    try {
      Program program(m_.platform());
      status = program.Run();
    } catch (const std::exception& e) {
      p.Expect(false, std::string("the program ended with ") + e.what());
    } catch (const platform::ProgramEnd& end) {
      p.Expect(false, "the program ended: " + end.message);
    }
    p.Expect(status == 0, "status " + std::to_string(status));
    p.Expect(keys.Exhausted(), "keys left over");
    p.Expect(shown("The output destination could not be saved: ZTOPTION.DT5 may only be read"),
             "no word on the destination:\n" + m_.screen.Snapshot());
    p.Expect(!shown("DOS error"), "a DOS error:\n" + m_.screen.Snapshot());
    p.Expect(m_.clock.waits.empty(), "a message was waited on");
    p.Expect(Entries(scratch_).empty(), "the private folder is left in $TMPDIR");
    return p.Count();
  });
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(Listing(m_.dir()), before_);
}

// Leaving with the destination the file holds already loses nothing, so nothing is said.
TEST_P(ReadOnlyFolder, TimelineStopsWithoutAWord) {
  ASSERT_EQ(ReadAll(m_.dir() / "ZTOPTION.DT5").at(1975), ' ');  // what S writes
  const int problems = AsReader([&] {
    Problems p;
    ::setenv("TMPDIR", scratch_.c_str(), 1);
    m_.keyboard.PushKeys("{Enter}S{Enter}");  // no chart, then stop
    Program program(m_.platform());
    p.Expect(program.Run() == 0, "status");
    p.Expect(m_.screen.Snapshot().find("could not be saved") == std::string::npos,
             "a word on the destination:\n" + m_.screen.Snapshot());
    return p.Count();
  });
  EXPECT_EQ(problems, 0);
  EXPECT_EQ(Listing(m_.dir()), before_);
}

TEST_P(ReadOnlyFolder, ZtChartChartsIt) {
  struct Case {
    std::string args;
    std::string file;  // in $TMPDIR
    std::string shows;
  } cases[] = {
      {"1", "chart.txt", "Emma Zoë van der Berg"},
      {"100 --format csv", "chart.csv", kSpareEvent},
  };
  // The program where the reader may run it: a build under /root is out of nobody's reach.
  const fs::path program = scratch_.parent_path() / (scratch_.filename().string() + ".zt-chart");
  fs::copy_file(ZT_CHART_BIN, program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  for (const Case& c : cases) {
    const fs::path out = scratch_ / c.file, err = scratch_ / "err.txt";
    const std::string command = "cd '" + m_.dir().string() + "' && TMPDIR='" + scratch_.string() +
                                "' '" + program.string() + "' " + c.args + " -o '" + out.string() +
                                "' 2>'" + err.string() + "'";
    const int status = AsReader([&] {
      const int raw = std::system(command.c_str());
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : 99;
    });
    EXPECT_EQ(status, 0) << c.args << ": " << ReadAll(err);
    EXPECT_NE(ReadAll(out).find(c.shows), std::string::npos) << c.args;
    EXPECT_EQ(ReadAll(err), "") << c.args;
    // Nothing of its own is left in $TMPDIR either.
    EXPECT_EQ(Entries(scratch_), (std::vector<fs::path>{out, err})) << c.args;
    fs::remove(out);
    fs::remove(err);
    EXPECT_EQ(Listing(m_.dir()), before_) << c.args;
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadOnlyFolder,
                         ::testing::Values(Reader::kAnotherUser, Reader::kReadOnlyMount),
                         [](const ::testing::TestParamInfo<Reader>& param_info) {
                           return std::string(ReaderName(param_info.param));
                         });

}  // namespace
}  // namespace zt
