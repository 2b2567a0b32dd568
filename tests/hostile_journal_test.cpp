// The four programs run as a user runs them, each as a real process, over a switch journal
// that is not ours and over a switch that a killed import left: in a home folder with the
// user's own files in and beside the data folder, nothing but our own files ever changes, no
// program hangs, each refuses with a message that names the journal and the way out, and the
// way out gives back a folder that charts as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "platform/testing/test_platform.h"
#include "support/fixtures.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Every program run gets this long; one that takes longer is taken to hang and is killed.
constexpr auto kRunDeadline = std::chrono::seconds(20);

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The text a terminal was sent, without its control sequences: enough to find a word on it.
std::string PlainText(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size()) {
      const char kind = bytes[++i];
      if (kind == '[') {  // parameters, then one final byte
        while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7e)) ++i;
        ++i;
      } else if (kind == ']') {  // ends at BEL or ESC backslash
        while (i + 1 < bytes.size() && bytes[i + 1] != '\a' && bytes[i + 1] != 0x1b) ++i;
      } else if (kind == '(' || kind == ')') {
        ++i;
      }
      text += ' ';
    } else if (c >= 0x20 || c == '\n') {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// What the program is to be sent on its terminal, step by step: once the screen shows `shows`
// (after what the step before waited for), `keys` are typed.
struct Step {
  std::string shows;
  std::string keys;
};

struct ProgramRun {
  int status = -1;  // the exit status; -1 when it died of a signal or hung
  bool hung = false;
  std::string out, err;
  std::string screen;  // the terminal's text, when it had one
  std::size_t steps_done = 0;
};

// The environment of every program: a known terminal and character set, and the temporary
// folder given (when one is).
std::vector<std::string> ProgramEnvironment(const fs::path& tmp) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("TERM=") || v.starts_with("LANG=") || v.starts_with("LC_") ||
        v.starts_with("COLUMNS=") || v.starts_with("LINES=") ||
        (!tmp.empty() && v.starts_with("TMPDIR=")))
      continue;
    env.emplace_back(v);
  }
  env.emplace_back("TERM=xterm");
  env.emplace_back("LC_ALL=C.UTF-8");
  if (!tmp.empty()) env.emplace_back("TMPDIR=" + tmp.string());
  return env;
}

// Runs a program in cwd, standard output and error read through pipes, with standard input
// from /dev/null; with a dialogue, standard input and output are a terminal of 80x25 instead
// and the dialogue's keys are typed there. Killed when it takes longer than kRunDeadline.
ProgramRun RunProgram(const std::vector<std::string>& args, const fs::path& cwd,
                      const std::vector<Step>* dialogue = nullptr, const fs::path& tmp = {}) {
  std::vector<std::string> env = ProgramEnvironment(tmp);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = cwd.string();

  ProgramRun run;
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (::pipe2(err_pipe, O_CLOEXEC) != 0 || (!dialogue && ::pipe2(out_pipe, O_CLOEXEC) != 0)) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return run;
  }
  int terminal = -1;
  pid_t pid = -1;
  if (dialogue) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  } else {
    pid = ::fork();
  }
  if (pid == 0) {  // only calls that are safe after a fork
    // A group of its own (a terminal's child leads a session already), so that a kill on
    // timeout reaches whatever it started too.
    if (!dialogue) {
      (void)::setpgid(0, 0);
      const int none = ::open("/dev/null", O_RDONLY);
      if (none < 0 || ::dup2(none, 0) < 0 || ::dup2(out_pipe[1], 1) < 0) ::_exit(127);
    }
    if (::dup2(err_pipe[1], 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (pid > 0 && !dialogue) (void)::setpgid(pid, pid);  // whichever of the two comes first
  ::close(err_pipe[1]);
  if (!dialogue) ::close(out_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << args[0] << ": " << std::strerror(errno);
    return run;
  }

  struct Source {
    int fd;
    std::string* into;
  };
  std::vector<Source> open = {{err_pipe[0], &run.err}};
  open.push_back(dialogue ? Source{terminal, &run.screen} : Source{out_pipe[0], &run.out});
  std::size_t looked_from = 0;  // the screen's text before this is answered already
  const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
  while (!open.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.hung = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    for (const Source& s : open) fds.push_back({s.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      break;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // the end, or EIO from a terminal nobody holds any more
        ::close(fds[i].fd);
        if (fds[i].fd == terminal) terminal = -1;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      open[i].into->append(chunk, static_cast<std::size_t>(n));
    }
    if (dialogue && terminal >= 0 && run.steps_done < dialogue->size()) {
      const std::string text = PlainText(run.screen);
      const Step& step = (*dialogue)[run.steps_done];
      const std::size_t at = text.find(step.shows, looked_from);
      if (at != std::string::npos) {
        looked_from = at + step.shows.size();
        // A program that has ended already cannot be typed at: the step is not done then.
        if (::write(terminal, step.keys.data(), step.keys.size()) ==
            static_cast<ssize_t>(step.keys.size())) {
          ++run.steps_done;
        }
      }
    }
  }
  for (const Source& s : open) ::close(s.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!run.hung && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (dialogue) run.screen = PlainText(run.screen);
  return run;
}

// What a run said, for a failure message.
std::string Told(const ProgramRun& run) {
  return "status " + std::to_string(run.status) + (run.hung ? " (hung, killed)" : "") +
         "\n--- stdout ---\n" + run.out + "\n--- stderr ---\n" + run.err +
         (run.screen.empty() ? "" : "\n--- screen ---\n" + run.screen);
}

// Every entry below top with its type, permissions, inode and content hash or link target,
// never following a link nor opening anything but a regular file.
using Listing = std::map<std::string, std::string>;
Listing ListTree(const fs::path& top, const fs::path& skip) {
  Listing out;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    if (p == skip) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    if (::lstat(p.c_str(), &info) != 0) continue;
    std::string what = std::to_string(info.st_mode) + " inode " + std::to_string(info.st_ino);
    if (S_ISLNK(info.st_mode)) {
      what += " -> " + fs::read_symlink(p).string();
    } else if (S_ISREG(info.st_mode)) {
      std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
      for (const char c : ReadAll(p))
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      what += " size " + std::to_string(info.st_size) + " hash " + std::to_string(hash);
    }
    out[p.lexically_relative(top).string()] = what;
  }
  return out;
}

// The entries that differ, one a line; empty when the listings are equal.
std::string Changes(const Listing& before, const Listing& after) {
  std::string changes;
  for (const auto& [name, what] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      changes += "gone: " + name + "\n";
    } else if (now->second != what) {
      changes += "changed: " + name + " (" + what + " => " + now->second + ")\n";
    }
  }
  for (const auto& [name, what] : after) {
    if (!before.count(name)) changes += "new: " + name + " (" + what + ")\n";
  }
  return changes;
}

// A user's home H with their own things, a folder beside it, and the working folder H/family
// made with zt-setup and holding the demo family; the data folder is the working folder, or
// H itself through DataPathSetting=..\ (the user's own things then inside the data folder).
struct Home {
  fs::path root;  // everything the test makes; all of it is listed but `out`
  fs::path home, work, data;
  fs::path out;       // the charts and other outputs
  std::string chart;  // person 1 charted as a text file, before anything was done
  Listing Now() const { return ListTree(root, out); }
};

enum class Layout { kDataInWork, kDataIsHome };

std::string LayoutName(Layout layout) {
  return layout == Layout::kDataInWork ? "DataInWorkingFolder" : "DataFolderIsHome";
}

// The things of a user's that a journal might name.
void PutUserThings(const fs::path& dir) {
  WriteAll(dir / "Documents" / "thesis" / "ch1.txt", "ch1\n");
  WriteAll(dir / ".ssh" / "id_ed25519", "KEY\n");
  WriteAll(dir / "photos" / "p1.jpg", "a photo");
  // A folder beside the data folder, holding files with the database's names of its own.
  const fs::path sibling = dir.parent_path() / "sibling";
  WriteAll(sibling / "notes.txt", "notes");
  for (const auto& layout : database::kFileLayouts) {
    WriteAll(sibling / layout.file_name, "the sibling's own " + std::string(layout.file_name));
  }
}

class ProgramsTest : public ::testing::Test {
 protected:
  static std::string ZtChart() { return ZT_CHART; }
  static std::string ZtSetup() { return ZT_SETUP; }
  static std::string ZtImport() { return ZT_IMPORT; }
  static std::string ZtTimeline() { return ZT_TIMELINE; }
  static std::string DemoFamily() { return std::string(ZT_DATA_DIR) + "/demo-family.ged"; }

  // Runs the program, failing (with what it said) when it hangs.
  ProgramRun Start(const std::vector<std::string>& args, const fs::path& cwd,
                   const std::vector<Step>* dialogue = nullptr) {
    ProgramRun run = RunProgram(args, cwd, dialogue, tmp_);
    EXPECT_FALSE(run.hung) << args[0] << " hung\n" << Told(run);
    return run;
  }

  // person 1 of the working folder charted into out/NAME; its text, or nothing on failure.
  ProgramRun Chart(const Home& h, const std::string& name, std::string& chart) {
    const fs::path file = h.out / name;
    ProgramRun run = Start({ZtChart(), "--dir", h.work.string(), "1", "-o", file.string()}, h.out);
    chart = fs::exists(fs::symlink_status(file)) ? ReadAll(file) : "";
    return run;
  }

  Home MakeHome(Layout layout) {
    Home h;
    h.root = fs::canonical(tp_.dir());
    h.home = h.root / "home";
    h.work = h.home / "family";
    h.data = layout == Layout::kDataInWork ? h.work : h.home;
    h.out = h.root / "out";
    fs::create_directories(h.out);
    tmp_ = h.root / "tmp";  // listed: anything a program leaves there is seen
    fs::create_directories(tmp_);
    PutUserThings(h.home);
    ProgramRun run = Start({ZtSetup(), h.work.string()}, h.root);
    EXPECT_EQ(run.status, 0) << Told(run);
    if (layout == Layout::kDataInWork) {
      PutUserThings(h.work);
    } else {
      run = Start({ZtSetup(), "--set", "DataPathSetting=..\\", h.work.string()}, h.root);
      EXPECT_EQ(run.status, 0) << Told(run);
    }
    run = Start({ZtImport(), DemoFamily(), h.data.string()}, h.root);
    EXPECT_EQ(run.status, 0) << Told(run);
    // The sets the switches here are left between are of the five files alone (see
    // LeaveSwitch): no store of spellings, whose names a chart would show.
    fs::remove(h.data / database::kSpellingFileName);
    run = Chart(h, "before.txt", h.chart);
    EXPECT_EQ(run.status, 0) << Told(run);
    EXPECT_NE(h.chart.find("Emma"), std::string::npos) << h.chart;
    return h;
  }

  platform::TestPlatform tp_;
  fs::path tmp_;  // the programs' TMPDIR
};

// zt-timeline's start-up to a screen chart of person 1 with every default answer, then the way
// out: the chart ended with Esc, the program stopped at the closing prompt.
const std::vector<Step>& ScreenChartOfPersonOne() {
  static const std::vector<Step> steps = {
      {"ancestors", "1\r"}, {"column", "\r"},   {"death", "\r"},        {"dots", "\r"},
      {"space", "\r"},      {"ZTEVENTS", "\r"}, {"arrow keys", "\x1b"}, {"Press enter", "S\r"},
  };
  return steps;
}

// A refusal's message stays on the screen for a moment or until a key; the key ends it.
const std::vector<Step>& RefusalSeen() {
  static const std::vector<Step> steps = {{"Cannot open the database", "\r"}};
  return steps;
}

// ---------------------------------------------------------------------------------------------
// Journals that are not ours.

struct HostileJournal {
  const char* id;
  std::string text;  // the journal's bytes ("@SIBLING@": the folder beside the data folder)
  void (*make)(const fs::path& data) = nullptr;  // makes the journal, or what lies beside it
};

const std::string kHead = "zt-import switch 1\n";
const std::string kOurs = "built .zt-import-aaaaaa\nbackup .zt-import-old-bbbbbb\n";
const std::string kAllOld =
    "old ZTPERSON.DT5\nold ZTMARR.DT5\nold ZTLOCATE.DT5\nold ZTSOURCE.DT5\nold ZTMAIL.DT5\n";

const std::vector<HostileJournal>& HostileJournals() {
  static const std::vector<HostileJournal> journals = {
      {"OldNamesUserFolders", kHead + kOurs + "old Documents\nold .ssh\n"},
      {"OldNamesTheWordTable", kHead + kOurs + "old LANGUAGE.ZTG\n"},
      {"OldIsAPath", kHead + kOurs + "old ../sibling/ZTPERSON.DT5\n"},
      {"BuiltIsADatabaseFile",
       kHead + "built ZTMARR.DT5\nbackup .zt-import-old-bbbbbb\n" + kAllOld},
      {"BuiltIsAUserFolder", kHead + "built photos\nbackup .zt-import-old-bbbbbb\n" + kAllOld},
      {"BuiltIsAPath", kHead + "built ../sibling\nbackup .zt-import-old-bbbbbb\n" + kAllOld},
      {"BackupIsAbsolute", kHead + "built .zt-import-aaaaaa\nbackup @SIBLING@\n" + kAllOld},
      {"ALineNotOurs", kHead + kOurs + "delete everything\n"},
      {"BuiltTwice", kHead + kOurs + "built .zt-import-cccccc\n"},
      {"NoBackup", kHead + "built .zt-import-aaaaaa\n" + kAllOld},
      {"NotWhole", kHead + kOurs + "old ZTPERSON.DT5"},
      {"Garbage", std::string("\x7f"
                              "ELF\x01\x02\0\0 zt",
                              11)},  // NULs inside
      {"Empty", ""},
      {"TooLarge", kHead + kOurs + kAllOld + std::string(5000, '\n')},
      {"BuiltLinksToASiblingFolder", kHead + kOurs + kAllOld,
       [](const fs::path& data) {
         fs::create_directory_symlink("../sibling", data / ".zt-import-aaaaaa");
       }},
      {"BackupLinksToASiblingFolder", kHead + kOurs + kAllOld,
       [](const fs::path& data) {
         fs::create_directory_symlink("../sibling", data / ".zt-import-old-bbbbbb");
       }},
      {"ALinkToAJournal", "",
       [](const fs::path& data) {
         WriteAll(data.parent_path() / "sibling" / "journal", kHead + kOurs + kAllOld);
         fs::create_symlink("../sibling/journal", data / database::kSwitchJournal);
       }},
      {"ADanglingLink", "",
       [](const fs::path& data) {
         fs::create_symlink("../gone", data / database::kSwitchJournal);
       }},
      {"ALinkToDevZero", "",
       [](const fs::path& data) {
         fs::create_symlink("/dev/zero", data / database::kSwitchJournal);
       }},
      {"APipe", "",
       [](const fs::path& data) {
         ASSERT_EQ(::mkfifo((data / database::kSwitchJournal).c_str(), 0600), 0);
       }},
      {"AFolder", "",
       [](const fs::path& data) {
         WriteAll(data / database::kSwitchJournal / "inside" / "note.txt", "a note");
       }},
  };
  return journals;
}

void PlaceJournal(const HostileJournal& j, const fs::path& data) {
  if (j.make) j.make(data);
  const fs::path journal = data / database::kSwitchJournal;
  if (fs::exists(fs::symlink_status(journal))) return;
  std::string text = j.text;
  if (const std::size_t at = text.find("@SIBLING@"); at != std::string::npos) {
    text.replace(at, 9, (data.parent_path() / "sibling").string());
  }
  WriteAll(journal, text);
}

class HostileJournalTest : public ProgramsTest,
                           public ::testing::WithParamInterface<std::tuple<std::size_t, Layout>> {};

// Each program refuses the folder, names the journal and zt-setup DATA --recover, and changes
// nothing anywhere; zt-setup DATA --recover then sets the journal aside, touching nothing else,
// and the family charts as it did.
TEST_P(HostileJournalTest, EveryProgramRefusesTouchingNothingAndTheWayOutWorks) {
  const HostileJournal& journal = HostileJournals()[std::get<0>(GetParam())];
  const Layout layout = std::get<1>(GetParam());
  const Home h = MakeHome(layout);
  ASSERT_FALSE(HasFailure());
  PlaceJournal(journal, h.data);
  ASSERT_FALSE(HasFailure());
  const Listing before = h.Now();
  const std::string named = (h.data / database::kSwitchJournal).string();
  const std::string way_out = "zt-setup " + h.data.string() + " --recover";

  struct Refusal {
    std::string what;
    std::vector<std::string> args;
    fs::path cwd;
    const std::vector<Step>* dialogue = nullptr;
    bool names_the_journal = true;
  };
  const fs::path chart = h.out / "chart.txt";
  std::vector<Refusal> refusals = {
      {"zt-chart", {ZtChart(), "--dir", h.work.string(), "1", "-o", chart.string()}, h.out},
      {"zt-timeline", {ZtTimeline()}, h.work, &RefusalSeen()},
      {"zt-import", {ZtImport(), "--replace", DemoFamily(), h.data.string()}, h.root},
      {"zt-setup DATA", {ZtSetup(), h.data.string()}, h.root},
  };
  if (h.work != h.data) {
    // The working folder is not where the journal is: refused as a folder already made.
    refusals.push_back({"zt-setup WORK", {ZtSetup(), h.work.string()}, h.root, nullptr, false});
  }
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const ProgramRun run = Start(r.args, r.cwd, r.dialogue);
    EXPECT_EQ(run.status, 1) << Told(run);
    if (r.names_the_journal) {
      EXPECT_NE(run.err.find(named), std::string::npos) << Told(run);
      EXPECT_NE(run.err.find(way_out), std::string::npos) << Told(run);
    }
    EXPECT_EQ(Changes(before, h.Now()), "");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(chart)));

  const ProgramRun recover = Start({ZtSetup(), h.data.string(), "--recover"}, h.root);
  EXPECT_EQ(recover.status, 0) << Told(recover);
  EXPECT_NE(recover.out.find("set the damaged switch journal aside as " + named + ".damaged"),
            std::string::npos)
      << Told(recover);
  // The journal, and what is below it when it is a folder, under the new name; nothing else.
  Listing expected;
  const std::string rel = fs::path(named).lexically_relative(h.root).string();
  for (const auto& [name, what] : before) {
    const bool below = name == rel || name.starts_with(rel + "/");
    expected[below ? rel + ".damaged" + name.substr(rel.size()) : name] = what;
  }
  EXPECT_EQ(Changes(expected, h.Now()), "");

  std::string again;
  const ProgramRun charted = Chart(h, "after.txt", again);
  EXPECT_EQ(charted.status, 0) << Told(charted);
  EXPECT_EQ(again, h.chart);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, HostileJournalTest,
    ::testing::Combine(::testing::Range<std::size_t>(0, HostileJournals().size()),
                       ::testing::Values(Layout::kDataInWork, Layout::kDataIsHome)),
    [](const ::testing::TestParamInfo<HostileJournalTest::ParamType>& param_info) {
      return std::string(HostileJournals()[std::get<0>(param_info.param)].id) + "_" +
             LayoutName(std::get<1>(param_info.param));
    });

// ---------------------------------------------------------------------------------------------
// The reproduction as a new user types it: a received folder whose journal names the user's
// own folders beside it.

TEST(ReceivedFolder, ChartingItLeavesTheUsersFoldersWhole) {
  platform::TestPlatform tp;
  const fs::path root = fs::canonical(tp.dir());
  const std::string script =
      "set -u\n"
      "H=\"$ROOT/home\"; mkdir -p $H/Documents/thesis $H/.ssh\n"
      "echo ch1 > $H/Documents/thesis/ch1.txt; echo KEY > $H/.ssh/id_ed25519\n"
      "zt-setup $H/family >/dev/null; zt-setup --set 'DataPathSetting=..\\' $H/family "
      ">/dev/null\n"
      "printf 'zt-import switch 1\\nbuilt .zt-import-aaaaaa\\nbackup .zt-import-old-bbbbbb\\nold "
      "Documents\\nold .ssh\\n' > $H/.zt-import-switch\n"
      "zt-chart --dir $H/family 1 -o o.txt; echo \"status $?\"; ls -A $H\n";
  const std::string path = "PATH=" + fs::path(ZT_CHART).parent_path().string() + ":" +
                           fs::path(ZT_SETUP).parent_path().string() + ":/usr/bin:/bin";
  const ProgramRun run = RunProgram(
      {"/usr/bin/env", path, "ROOT=" + root.string(), "LC_ALL=C", "bash", "-c", script}, root);
  ASSERT_FALSE(run.hung) << Told(run);
  EXPECT_EQ(run.out, "status 1\n.ssh\n.zt-import-switch\nDocuments\nfamily\n") << Told(run);
  const fs::path home = root / "home";
  EXPECT_NE(run.err.find("zt-chart: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find((home / database::kSwitchJournal).string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zt-setup " + home.string() + " --recover"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(home / "Documents" / "thesis" / "ch1.txt"), "ch1\n");
  EXPECT_EQ(ReadAll(home / ".ssh" / "id_ed25519"), "KEY\n");
  EXPECT_FALSE(fs::exists(root / "o.txt"));
}

// ---------------------------------------------------------------------------------------------
// A switch killed after some renames whose built folder is then gone (a later sweep or a
// clean-up took it): a program that only reads charts the old family where it is whole, or
// names the way out, and moves nothing; a program that writes puts the old set back whole.

class LeftSwitchTest : public ProgramsTest,
                       public ::testing::WithParamInterface<std::tuple<int, Layout>> {
 protected:
  // The switch killed after `renames` renames, and its built folder removed.
  void LeaveSwitchWithoutItsBuiltFolder(const Home& h, int renames) {
    const testing_support::LeftSwitch left = testing_support::LeaveSwitch(h.data, renames);
    ASSERT_TRUE(fs::exists(h.data / database::kSwitchJournal));
    ASSERT_FALSE(left.backup.empty());
    fs::remove_all(left.built);
  }
};

TEST_P(LeftSwitchTest, AnyProgramLeavesTheOldFamilyWhole) {
  const int renames = std::get<0>(GetParam());
  const Layout layout = std::get<1>(GetParam());
  const Home h = MakeHome(layout);
  ASSERT_FALSE(HasFailure());
  // A first screen chart makes zt-timeline's own files of the data folder (the audit file and
  // the macros), as any first start does.
  const ProgramRun first = Start({ZtTimeline()}, h.work, &ScreenChartOfPersonOne());
  ASSERT_EQ(first.status, 0) << Told(first);
  ASSERT_EQ(first.steps_done, ScreenChartOfPersonOne().size()) << Told(first);
  // A person of the family's first window.
  ASSERT_NE(first.screen.find("Agnieszka"), std::string::npos) << Told(first);
  const Listing whole = h.Now();
  // Killed before any rename (0), while the old files went aside (2, 5), or once two new ones
  // had come in (7): the old set is whole, in one folder (in place or aside) or split between
  // the data folder and aside (2).
  const bool in_one_folder = renames == 0 || renames >= 5;
  const std::string way_out = "zt-setup " + h.data.string() + " --recover";

  // The readers, each on a fresh left switch: nothing moves.
  {
    SCOPED_TRACE("zt-chart");
    LeaveSwitchWithoutItsBuiltFolder(h, renames);
    const Listing left = h.Now();
    std::string chart;
    const ProgramRun run = Chart(h, "chart.txt", chart);
    if (in_one_folder) {
      EXPECT_EQ(run.status, 0) << Told(run);
      EXPECT_EQ(chart, h.chart);
    } else {
      EXPECT_EQ(run.status, 1) << Told(run);
      EXPECT_NE(run.err.find(way_out), std::string::npos) << Told(run);
    }
    EXPECT_EQ(Changes(left, h.Now()), "");
    std::string error;
    EXPECT_EQ(database::RecoverLeftSwitch(h.data.string(), error), database::SwitchCheck::kUndone)
        << error;
    EXPECT_EQ(Changes(whole, h.Now()), "");
  }
  {
    SCOPED_TRACE("zt-timeline");
    LeaveSwitchWithoutItsBuiltFolder(h, renames);
    const Listing left = h.Now();
    const ProgramRun run =
        Start({ZtTimeline()}, h.work, in_one_folder ? &ScreenChartOfPersonOne() : &RefusalSeen());
    if (in_one_folder) {
      EXPECT_EQ(run.status, 0) << Told(run);
      EXPECT_EQ(run.steps_done, ScreenChartOfPersonOne().size()) << Told(run);
      EXPECT_NE(run.screen.find("Agnieszka"), std::string::npos) << Told(run);
    } else {
      EXPECT_EQ(run.status, 1) << Told(run);
      EXPECT_NE(run.err.find(way_out), std::string::npos) << Told(run);
    }
    EXPECT_EQ(Changes(left, h.Now()), "");
    std::string error;
    EXPECT_EQ(database::RecoverLeftSwitch(h.data.string(), error), database::SwitchCheck::kUndone)
        << error;
    EXPECT_EQ(Changes(whole, h.Now()), "");
  }

  // The writers: the old set back in place, as it was file for file, the switch's folders gone.
  struct Writer {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::string says;  // in its standard output or error
  };
  std::vector<Writer> writers = {
      {"zt-setup --recover",
       {ZtSetup(), h.data.string(), "--recover"},
       0,
       "put back the database files"},
      // Without --replace: what is found is the recovery's work alone.
      {"zt-import", {ZtImport(), DemoFamily(), h.data.string()}, 3, "already holds a database"},
  };
  if (h.data == h.work) {
    writers.push_back({"zt-setup DIR", {ZtSetup(), h.work.string()}, 1, "already holds"});
  }
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    LeaveSwitchWithoutItsBuiltFolder(h, renames);
    const ProgramRun run = Start(w.args, h.root);
    EXPECT_EQ(run.status, w.status) << Told(run);
    EXPECT_NE((run.out + run.err).find(w.says), std::string::npos) << Told(run);
    EXPECT_EQ(Changes(whole, h.Now()), "");
    std::string chart;
    const ProgramRun charted = Chart(h, "chart.txt", chart);
    EXPECT_EQ(charted.status, 0) << Told(charted);
    EXPECT_EQ(chart, h.chart);
  }
}

INSTANTIATE_TEST_SUITE_P(KilledSwitches, LeftSwitchTest,
                         ::testing::Combine(::testing::Values(0, 2, 5, 7),
                                            ::testing::Values(Layout::kDataInWork,
                                                              Layout::kDataIsHome)),
                         [](const ::testing::TestParamInfo<LeftSwitchTest::ParamType>& param_info) {
                           return "AfterRenames" + std::to_string(std::get<0>(param_info.param)) +
                                  "_" + LayoutName(std::get<1>(param_info.param));
                         });

}  // namespace
}  // namespace zt
