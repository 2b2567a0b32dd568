// Both chart programs charting as fast as they can while real imports switch the data folder
// between two families: every chart is the whole chart of one family, never the people of one
// with the marriages of the other, never a folder caught half-moved. A reader told that the
// folder is busy is only counted; it would try again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_platform.h"
#include "shell/program.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Two pedigrees of different shapes under disjoint names: ancestor n of a family is named
// "Anc<n> <Surname>", so a chart says by itself whose each row is and where it belongs. Alpha
// lists its people and families in the order of their ancestor numbers; Beta lists its
// ancestors from the last number down, and the family of its last child before the others.
// The import codes people and families in file order, so the people of one family read
// through the marriages of the other get the wrong people as parents, in either direction.
struct Family {
  const char* surname;
  int people;  // ancestor numbers 1 to people: every parent known down to the last generation
  bool shuffled;
};
constexpr Family kFamilies[] = {{"Alpha", 7, false}, {"Beta", 15, true}};

std::string Gedcom(const Family& f) {
  std::vector<int> people = {1};
  for (int n = 2; n <= f.people; ++n) people.push_back(f.shuffled ? f.people + 2 - n : n);
  std::vector<int> children;
  for (int n = 1; 2 * n + 1 <= f.people; ++n) children.push_back(n);
  if (f.shuffled) std::rotate(children.begin(), children.end() - 1, children.end());
  std::ostringstream out;
  out << "0 HEAD\n1 CHAR UTF-8\n";
  for (int n : people) {
    const int generation = std::bit_width(static_cast<unsigned>(n)) - 1;
    const int born = 1950 - 25 * generation - n % 5;
    out << "0 @I" << n << "@ INDI\n1 NAME Anc" << n << " /" << f.surname << "/\n1 BIRT\n2 DATE "
        << born << "\n1 DEAT\n2 DATE " << born + 60 << "\n";
    if (2 * n + 1 <= f.people) out << "1 FAMC @F" << n << "@\n";
  }
  for (int n : children) {
    out << "0 @F" << n << "@ FAM\n1 HUSB @I" << 2 * n << "@\n1 WIFE @I" << 2 * n + 1 << "@\n";
  }
  out << "0 TRLR\n";
  return out.str();
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ProgramRun {
  int status = -1;  // the exit status, -1 when it died of a signal
  std::string out, err;
};

// Runs a program to its end with standard output and error in files `scratch`.out and .err.
// A run still going after half a minute is ended by the alarm it starts with (an alarm lives
// through the exec), so a reader that hangs fails the test instead of holding it.
ProgramRun RunProgram(const std::vector<std::string>& args, const fs::path& scratch) {
  const std::string out = scratch.string() + ".out", err = scratch.string() + ".err";
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Between fork and exec only calls that are safe in a child of a threaded process.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(30);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  if (child < 0) {
    run.err = "fork failed";
    return run;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  if (WIFSIGNALED(status))
    run.err += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return run;
}

// The folders of a run: the data folder the imports switch, a working folder for zt-chart and
// one for each zt-timeline (its work file and options are its own), all made by zt-setup with
// the data folder beside them.
struct Folders {
  static constexpr int kTimelines = 2;

  Folders() {
    for (int f = 0; f < 2; ++f) {
      gedcom[f] = root.dir() / (std::string(kFamilies[f].surname) + ".ged");
      root.WriteFile(gedcom[f].filename().string(), Gedcom(kFamilies[f]));
    }
    MakeWorkingFolder(chart);
    for (int t = 0; t < kTimelines; ++t) {
      timeline[t] = root.dir() / ("timeline" + std::to_string(t));
      MakeWorkingFolder(timeline[t]);
    }
  }

  void MakeWorkingFolder(const fs::path& dir) {
    const fs::path scratch = root.dir() / "setup";
    const ProgramRun made = RunProgram({ZT_SETUP, dir.string()}, scratch);
    ASSERT_EQ(made.status, 0) << made.err;
    const ProgramRun set =
        RunProgram({ZT_SETUP, "--set", "DataPathSetting=..\\data\\", dir.string()}, scratch);
    ASSERT_EQ(set.status, 0) << set.err;
  }

  // Replaces the database in the data folder by family f.
  ProgramRun Import(int f, const fs::path& scratch) const {
    return RunProgram({ZT_IMPORT, "--replace", "--quiet", gedcom[f].string(), data.string()},
                      scratch);
  }

  platform::TestPlatform root;  // owns the folder the others are in
  fs::path data = root.dir() / "data";
  fs::path chart = root.dir() / "chart";
  fs::path timeline[kTimelines];
  fs::path gedcom[2];
};

// What one reader got: a chart (drawn), or the reason it has none.
struct Chart {
  bool drawn = false;
  std::string text;     // the chart as the reader shows it
  std::string message;  // why there is none
};

// zt-chart's table of person 1.
Chart ZtChart(const Folders& folders, const fs::path& scratch) {
  const ProgramRun run = RunProgram({ZT_CHART_BIN, "--dir", folders.chart.string(), "1", "-o", "-",
                                     "--format", "csv", "--no-events"},
                                    scratch);
  if (run.status == 0) return {true, run.out, ""};
  return {false, "", "exit " + std::to_string(run.status) + ": " + run.err};
}

// zt-timeline's screen chart of person 1 in its own working folder, through the test machine:
// the person, the answers as offered but no events, the screen taken as the viewer shows it,
// then Esc and stop.
Chart Timeline(const fs::path& working_folder) {
  platform::TestPlatform m(working_folder);
  Chart chart;
  m.keyboard.PushKeys("1{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}");
  m.keyboard.PushCheck([&] {
    chart.drawn = true;
    chart.text = m.screen.Snapshot();
  });
  m.keyboard.PushKeys("{Esc}S{Enter}");
  try {
    Program program(m.platform());
    const int status = program.Run();
    if (status != 0) return {false, "", "ended with " + std::to_string(status)};
  } catch (const platform::ProgramEnd& end) {
    return {false, "", "exit " + std::to_string(end.status) + ": " + end.message};
  } catch (const std::exception& e) {
    return {false, "", std::string("stopped: ") + e.what()};
  }
  if (!chart.drawn) chart.message = "no chart was shown; screen:\n" + m.screen.Snapshot();
  return chart;
}

// The people a chart names ("Anc<n> <Family>"), in the order it shows them.
// The names of the persons a chart shows, in its order (a table's notes after its rows, the
// title's name among them, are not rows).
std::vector<std::string> NamesIn(const std::string& chart_text) {
  const std::string text = chart_text.substr(0, chart_text.find("\nnote,"));
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::vector<std::string> names;
  for (std::size_t at = text.find("Anc"); at != std::string::npos; at = text.find("Anc", at + 1)) {
    std::size_t end = at + 3;
    while (end < text.size() && digit(text[end])) ++end;
    if (end == at + 3 || end + 1 >= text.size() || text[end] != ' ' || !letter(text[end + 1])) {
      continue;
    }
    ++end;
    while (end < text.size() && letter(text[end])) ++end;
    names.push_back(text.substr(at, end - at));
  }
  return names;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Family f's people in the order of their ancestor numbers.
std::vector<std::string> FamilyNames(int f) {
  std::vector<std::string> names;
  for (int n = 1; n <= kFamilies[f].people; ++n) {
    names.push_back("Anc" + std::to_string(n) + " " + kFamilies[f].surname);
  }
  return names;
}

// What a chart can be: either family whole, or the people of one with the marriages of the
// other (a reader that opened the person file before a switch and the rest after it).
enum class Seen { kAlpha, kBeta, kAlphaWithBetaMarriages, kBetaWithAlphaMarriages, kBusy, kBroken };
constexpr int kCharts = 4;  // the first four are drawn charts
constexpr int kSeen = 6;

// Each program's chart of each of the four, drawn with nothing else running: the charts of the
// run are held against them byte for byte.
struct References {
  std::string csv[kCharts], screen[kCharts];
};

// Draws the whole charts from an import of each family, then the mixed ones from a data folder
// put together by hand from the two families' files; leaves Alpha in the folder.
References DrawReferences(const Folders& folders) {
  References refs;
  const fs::path sets[2] = {folders.root.dir() / "alpha", folders.root.dir() / "beta"};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(kFamilies[f].surname);
    const ProgramRun imported = folders.Import(f, folders.root.dir() / "import");
    EXPECT_EQ(imported.status, 0) << imported.err;
    const Chart table = ZtChart(folders, folders.root.dir() / "reference");
    const Chart screen = Timeline(folders.timeline[0]);
    EXPECT_TRUE(table.drawn) << table.message;
    EXPECT_TRUE(screen.drawn) << screen.message;
    // The table lists the people by ancestor number; the screen has the last number on top.
    std::vector<std::string> want = FamilyNames(f);
    EXPECT_EQ(NamesIn(table.text), want) << table.text;
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(NamesIn(screen.text), want) << screen.text;
    refs.csv[f] = table.text;
    refs.screen[f] = screen.text;
    fs::create_directory(sets[f]);
    for (const auto& entry : fs::directory_iterator(folders.data)) {
      if (entry.path().extension() != ".DT5") continue;
      fs::copy_file(entry.path(), sets[f] / entry.path().filename());
    }
  }
  for (int people = 0; people < 2; ++people) {
    SCOPED_TRACE(std::string("the people of ") + kFamilies[people].surname);
    for (const auto& entry : fs::directory_iterator(sets[1 - people])) {
      fs::copy_file(entry.path(), folders.data / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
    fs::copy_file(sets[people] / "ZTPERSON.DT5", folders.data / "ZTPERSON.DT5",
                  fs::copy_options::overwrite_existing);
    const Chart table = ZtChart(folders, folders.root.dir() / "reference");
    const Chart screen = Timeline(folders.timeline[0]);
    EXPECT_TRUE(table.drawn) << table.message;
    EXPECT_TRUE(screen.drawn) << screen.message;
    refs.csv[2 + people] = table.text;
    refs.screen[2 + people] = screen.text;
  }
  // The folder left holding one family whole again.
  const ProgramRun imported = folders.Import(0, folders.root.dir() / "import");
  EXPECT_EQ(imported.status, 0) << imported.err;
  return refs;
}

// A chart that is none of the four is broken, and so is no chart, unless the reader ended with
// status 1 saying that the folder is busy ("an import is moving the database files").
Seen Judge(const Chart& chart, const std::string (&charts)[kCharts], std::string& why) {
  if (chart.drawn) {
    for (int c = 0; c < kCharts; ++c) {
      if (chart.text == charts[c]) {
        if (c >= 2) why = "a mixture: " + Joined(NamesIn(chart.text));
        return static_cast<Seen>(c);
      }
    }
    why = "a chart of " + Joined(NamesIn(chart.text)) + ":\n" + chart.text;
    return Seen::kBroken;
  }
  if (chart.message.rfind("exit 1: ", 0) == 0 &&
      (chart.message.find("moving the database files") != std::string::npos ||
       chart.message.find("busy") != std::string::npos)) {
    return Seen::kBusy;
  }
  why = "no chart: " + chart.message;
  return Seen::kBroken;
}

// What the readers of one program saw, counted across their threads.
struct Tally {
  explicit Tally(const char* name) : program(name) {}
  const char* program;
  std::atomic<int> seen[kSeen] = {};  // by Seen
  std::mutex mutex;
  std::vector<std::string> wrong;  // the first few mixed or broken, shown when the test fails

  void Add(Seen s, const std::string& why) {
    ++seen[static_cast<int>(s)];
    if (s == Seen::kAlpha || s == Seen::kBeta || s == Seen::kBusy) return;
    std::lock_guard<std::mutex> hold(mutex);
    if (wrong.size() < 3) wrong.push_back(why);
  }
  int Count(Seen s) const { return seen[static_cast<int>(s)].load(); }
  int Mixtures() const {
    return Count(Seen::kAlphaWithBetaMarriages) + Count(Seen::kBetaWithAlphaMarriages);
  }
  bool SawBoth() const { return Count(Seen::kAlpha) > 0 && Count(Seen::kBeta) > 0; }
  std::string Summary() const {
    return std::string(program) + ": " + std::to_string(Count(Seen::kAlpha)) + " Alpha, " +
           std::to_string(Count(Seen::kBeta)) + " Beta, " + std::to_string(Count(Seen::kBusy)) +
           " busy, mixed " + std::to_string(Count(Seen::kAlphaWithBetaMarriages)) +
           " Alpha with Beta's marriages and " +
           std::to_string(Count(Seen::kBetaWithAlphaMarriages)) + " the other way, " +
           std::to_string(Count(Seen::kBroken)) + " broken";
  }
};

TEST(ReadersDuringSwitches, AMixedFolderIsToldFromEitherFamily) {
  // The check itself: the people of one family with the marriages of the other make a chart
  // that is neither family's, both ways round and in both programs, and more than a person
  // alone (which is what a missing marriage file gives).
  Folders folders;
  const References refs = DrawReferences(folders);
  for (const auto* charts : {&refs.csv, &refs.screen}) {
    for (int mixed = 2; mixed < kCharts; ++mixed) {
      SCOPED_TRACE((*charts)[mixed]);
      EXPECT_NE((*charts)[mixed], (*charts)[0]);
      EXPECT_NE((*charts)[mixed], (*charts)[1]);
      EXPECT_GT(NamesIn((*charts)[mixed]).size(), 1u);
    }
    EXPECT_NE((*charts)[2], (*charts)[3]);
  }
}

TEST(ReadersDuringSwitches, EveryChartIsOneFamilyWhole) {
  Folders folders;
  const References refs = DrawReferences(folders);
  ASSERT_FALSE(HasFailure());

  constexpr int kChartReaders = 2;
  // Enough switches to cross the readers' openings many times, and then until each program
  // has charted both families; the bounds keep a loaded machine from running on.
  constexpr int kMinSwitches = 60, kMaxSwitches = 400;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

  Tally charts("zt-chart"), timelines("zt-timeline");
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < kChartReaders; ++r) {
    readers.emplace_back([&, r] {
      const fs::path scratch = folders.root.dir() / ("reader" + std::to_string(r));
      while (!stop) {
        std::string why;
        const Seen seen = Judge(ZtChart(folders, scratch), refs.csv, why);
        charts.Add(seen, why);
      }
    });
  }
  for (int t = 0; t < Folders::kTimelines; ++t) {
    readers.emplace_back([&, t] {
      while (!stop) {
        std::string why;
        const Seen seen = Judge(Timeline(folders.timeline[t]), refs.screen, why);
        timelines.Add(seen, why);
      }
    });
  }

  int switches = 0;
  std::vector<std::string> failed_imports;
  while (switches < kMaxSwitches && std::chrono::steady_clock::now() < deadline &&
         (switches < kMinSwitches || !charts.SawBoth() || !timelines.SawBoth())) {
    // Beta first: the folder holds Alpha.
    const ProgramRun imported = folders.Import((switches + 1) % 2, folders.root.dir() / "import");
    if (imported.status != 0 && failed_imports.size() < 3) failed_imports.push_back(imported.err);
    ++switches;
  }
  stop = true;
  for (std::thread& reader : readers) reader.join();

  const std::string summary =
      std::to_string(switches) + " switches; " + charts.Summary() + "; " + timelines.Summary();
  std::cout << summary << "\n";
  EXPECT_TRUE(failed_imports.empty()) << failed_imports.front();
  for (const Tally* tally : {&charts, &timelines}) {
    SCOPED_TRACE(summary);
    std::string saw;
    for (const std::string& w : tally->wrong) saw += "\n" + w;
    EXPECT_EQ(tally->Mixtures(), 0) << tally->program << " saw, among others:" << saw;
    EXPECT_EQ(tally->Count(Seen::kBroken), 0) << tally->program << " saw, among others:" << saw;
    // Some charts of both families, or the run proved nothing.
    EXPECT_TRUE(tally->SawBoth()) << tally->program;
  }
}

}  // namespace
}  // namespace zt
