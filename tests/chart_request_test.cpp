// Whole chart requests over the test machine: the dialogue through the field editor, the
// ancestor walk over a database written with the typed writer, the layout, the events file
// and the output stage, from the first prompt to the bytes in the output file or on screen.
// The expected printout and screens in fixtures/chart were worked out by hand from the rules.
#include "chart/chart_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chart/output/printer_output.h"
#include "chart/testing/family_fixture.h"
#include "platform/posix_dos.h"
#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ZT_CHART_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  EXPECT_FALSE(ss.str().empty()) << name;
  return ss.str();
}

// Three generations: Anna (1); her parents Karl (2) and Maria (3); Karl's parents Johan (4)
// and Eva (5); Maria's mother Sara (7), her father unknown.
const std::vector<testing::PersonRow> kFamily = {
    {1, "Anna Berg", "1890", "1970", 1},  {2, "Karl Berg", "1860", "1930", 2},
    {3, "Maria Lind", "1865", "1940", 3}, {4, "Johan Berg", "1830", "1900", 0},
    {5, "Eva Holm", "abt 1835", "", 0},   {7, "Sara Lind", "1840", "1910", 0}};
const std::vector<testing::MarriageRow> kMarriages = {{1, 2, 3}, {2, 4, 5}, {3, 0, 7}};
constexpr const char* kEvents =
    "1914 1918 World War I\r\n"
    "1800 1850 Too early\r\n"
    "1850      Railway\r\n"
    "1950 1990 Too late\r\n"
    "   \r\n";

class NameChooser final : public PersonChooser {
 public:
  std::vector<std::string> asked;
  std::int32_t answer = 0;
  std::int32_t ChoosePersonByName(const std::string& SearchText) override {
    asked.push_back(SearchText);
    return answer;
  }
};

struct RequestRun {
  platform::TestPlatform m;
  platform::testing::FaultyDos dos{*m.dos};
  Options options;
  CursorShapes cursor;
  FieldServices services;
  FieldEditor editor{m.screen, m.keyboard, m.mouse, options, cursor, services, false};
  testing::FamilyFixture family{m};
  NameChooser chooser;
  OutputStage output{
      {m.screen, m.keyboard, m.clock, m.platform().dos, m.printers}, options, editor};
  ChartRequest request{{m.screen, m.clock, dos}, options, editor, family.Family(), chooser, output};
  ChartShellState state;

  explicit RequestRun(std::string destination = "D") {
    family.Open(kFamily, kMarriages);
    m.WriteFile("ZTEVENTS.TXT", kEvents);
    state.OutputDestination = std::move(destination);
    state.OutputFileName = FitWidth("CHART.TXT", 21);
    state.ChartVerb = "Chart";
    state.NextPersonNumber = 8;
  }
  void Run() {
    request.Run(state);
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
    EXPECT_FALSE(m.Exists("ZTTEMPAH.DAT"));
  }
  std::string Text(int row, int col, std::size_t n) const {
    return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1), n);
  }
};

// The keys of the printout in fixtures/chart/three_generations_left.txt: name in the left
// column, years, no dots, 3 years per space, events; regular print unchanged, margin 2, strips
// of 50 characters.
void PushLeftColumnPrintout(platform::TestKeyboard& keys) {
  keys.PushKeys("{Enter}");   // the file name offered
  keys.PushKeys("1{Enter}");  // person 1
  keys.PushKeys("1{Enter}{Enter}N{Enter}{Enter}{Enter}");
  keys.PushKeys("{Enter}");          // 1 = regular print
  keys.PushKeys("U{Enter}{Enter}");  // unchanged, margin 2
  keys.PushKeys("50 {Enter}");       // over "130  "
}

TEST(ChartRequestE2e, FileChartMatchesTheHandWrittenPrintout) {
  RequestRun run("A");
  run.options.BirthMarkChar = '*';
  run.options.LifeLineChar = '-';
  PushLeftColumnPrintout(run.m.keyboard);
  run.Run();
  const std::string expected = Fixture("three_generations_left.txt");
  run.request.CloseOutput();
  EXPECT_EQ(run.m.ReadFile("CHART.TXT"), expected);
  EXPECT_EQ(run.request.LastChart().R, 13);
  EXPECT_EQ(run.request.LastChart().L, 93);

  // A second chart in the same run offers the same name and goes after the first.
  run.m.keyboard.PushCheck([&] { EXPECT_EQ(run.Text(2, 26, 21), FitWidth("CHART.TXT", 21)); });
  PushLeftColumnPrintout(run.m.keyboard);
  run.Run();
  run.request.CloseOutput();
  EXPECT_EQ(run.m.ReadFile("CHART.TXT"), expected + expected);
}

TEST(ChartRequestE2e, ViewerScreensAfterArrowKeys) {
  RequestRun run("D");
  run.m.keyboard.PushKeys("1{Enter}");
  run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}{Enter}");  // every default
  const std::string start = Fixture("viewer_start.txt");
  const std::string right = Fixture("viewer_right.txt");
  run.m.keyboard.PushCheck([&] { EXPECT_EQ(run.m.screen.Snapshot(), start); });
  run.m.keyboard.PushKeys("{Right}");
  run.m.keyboard.PushCheck([&] { EXPECT_EQ(run.m.screen.Snapshot(), right); });
  run.m.keyboard.PushKeys("{Down}{Up}");
  run.m.keyboard.PushCheck([&] { EXPECT_EQ(run.m.screen.Snapshot(), right); });
  run.m.keyboard.PushKeys("{Left}");
  run.m.keyboard.PushCheck([&] { EXPECT_EQ(run.m.screen.Snapshot(), start); });
  run.m.keyboard.PushKeys("{Esc}");
  run.Run();
}

TEST(ChartRequestE2e, TheDialogueOnScreen) {
  RequestRun run("D");
  run.m.keyboard.PushCheck([&] {
    EXPECT_EQ(run.Text(2, 32, 14), "Timeline Chart");
    EXPECT_EQ(run.Text(5, 2, 18), "Chart ancestors of");
    EXPECT_EQ(run.m.screen.Row(), 5);
    EXPECT_EQ(run.m.screen.Col(), 26);
  });
  run.m.keyboard.PushKeys("1{Enter}");
  run.m.keyboard.PushCheck([&] {
    EXPECT_EQ(run.Text(7, 3, 43), "1=name in left column   2=name with line   ");
    EXPECT_EQ(run.Text(7, 70, 1), "2");
  });
  run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}");
  run.m.keyboard.PushCheck([&] {
    EXPECT_EQ(run.Text(10, 3, 49), "How many years per space?  1=wide chart  3=normal");
    EXPECT_EQ(run.Text(10, 70, 1), "3");
  });
  run.m.keyboard.PushKeys("{Enter}{Enter}{Esc}");
  run.Run();
}

TEST(ChartRequestE2e, PersonAnswers) {
  struct Case {
    const char* keys;
    std::int32_t next;  // NextPersonNumber
    std::int32_t root;  // 0: the request ended at the prompt
    int beeps;
  } cases[] = {
      {"7{Enter}", 8, 7, 0},  // the highest person code is accepted
      {"8{Enter}", 8, 0, 1},  // one more is refused with the bell
      {"12abc{Enter}", 20, 12, 0},
      {"123456{Enter}", 20000, 12345, 0},  // five characters are read up to 99,999 people
      {"99999{Enter}", 100000, 99999, 0},
      // As many as the highest code has digits beyond that.
      {"957228{Enter}", 957229, 957228, 0},
      {"957228{Enter}", 957228, 0, 1},        // one past the highest code
      {"1234567{Enter}", 200000, 123456, 0},  // the seventh character is not read
      {"0012345{Enter}", 1000001, 12345, 0},  // a leading zero counts as a character
      {"  3.5{Enter}", 8, 4, 0},              // a half goes to the even neighbour
      {"ab{Enter}", 8, 0, 1},                 // two characters: not a name, and no number
      {"0{Enter}", 8, 0, 1},
      {"{Enter}", 8, 0, 0},  // empty: the request ends quietly
  };
  for (const Case& c : cases) {
    RequestRun run("D");
    run.state.NextPersonNumber = c.next;
    run.m.keyboard.PushKeys(c.keys);
    if (c.root != 0) {
      run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}{Enter}");
      // A person the file holds is charted; one it does not hold has no dates to plot.
      if (c.root <= 7) run.m.keyboard.PushKeys("{Esc}");
    }
    run.Run();
    EXPECT_EQ(run.request.Settings().rootPerson, c.root) << c.keys;
    EXPECT_EQ(run.m.screen.Beeps(), c.beeps + (c.root > 7 ? 1 : 0)) << c.keys;
    if (c.root > 7) {
      EXPECT_EQ(run.m.clock.waits, std::vector<int>{5}) << c.keys;
      EXPECT_NE(run.m.screen.Snapshot().find("NO DATES TO PLOT"), std::string::npos);
    }
  }
}

TEST(ChartRequestE2e, NamesGoToThePersonChooser) {
  RequestRun run("D");
  run.chooser.answer = 0;
  run.m.keyboard.PushKeys("Berg{Enter}");
  // Nobody chosen: the prompt again, the screen not cleared.
  run.m.keyboard.PushCheck([&] {
    EXPECT_EQ(run.chooser.asked, std::vector<std::string>{"Berg"});
    EXPECT_EQ(run.Text(2, 32, 14), "Timeline Chart");
    run.chooser.answer = 3;
  });
  run.m.keyboard.PushKeys("Lind{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
  run.Run();
  EXPECT_EQ(run.chooser.asked, (std::vector<std::string>{"Berg", "Lind"}));
  EXPECT_EQ(run.request.Settings().rootPerson, 3);
}

TEST(ChartRequestE2e, OptionAnswers) {
  struct Case {
    const char* keys;  // the five answers, each ended
    int nameStyle, showYears, axisStart, showDots, yearsPerSpace, includeEvents;
  } cases[] = {
      {"{Enter}{Enter}{Enter}{Enter}{Enter}", 2, 1, 50, 1, 3, 1},
      {"1{Enter}n{Enter}y{Enter}2{Enter}y{Enter}", 1, 0, 41, 1, 2, 1},
      {"x{Enter}x{Enter}x{Enter}1{Enter}x{Enter}", 1, 1, 50, 0, 1, 0},
      {" {Enter} {Enter} {Enter} {Enter} {Enter}", 1, 1, 50, 0, 3, 0},
      {"2{Up}N{Down}Y{Tab}4{Enter}N{ShiftTab}", 2, 0, 41, 1, 3, 0},  // any ending but quit
      {"{Enter}{Enter}{Enter}0{Enter}{Enter}", 2, 1, 50, 1, 3, 1},
  };
  for (const Case& c : cases) {
    RequestRun run("D");
    run.m.keyboard.PushKeys("1{Enter}");
    run.m.keyboard.PushKeys(c.keys);
    run.m.keyboard.PushKeys("{Esc}");
    run.Run();
    const ChartSettings& s = run.request.Settings();
    EXPECT_EQ(s.nameStyle, c.nameStyle) << c.keys;
    EXPECT_EQ(s.showYears, c.showYears) << c.keys;
    EXPECT_EQ(s.axisStart, c.axisStart) << c.keys;
    EXPECT_EQ(s.showDots, c.showDots) << c.keys;
    EXPECT_EQ(s.yearsPerSpace, c.yearsPerSpace) << c.keys;
    EXPECT_EQ(s.includeEvents, c.includeEvents) << c.keys;
  }
}

TEST(ChartRequestE2e, QuitAtAnOptionPromptEndsTheRequest) {
  for (int prompt = 0; prompt < 5; ++prompt) {
    RequestRun run("D");
    run.m.keyboard.PushKeys("1{Enter}");
    for (int i = 0; i < prompt; ++i) run.m.keyboard.PushKeys("{Enter}");
    run.m.keyboard.PushKeys("{F7}");
    run.Run();
    EXPECT_EQ(run.request.LastChart().R, 0) << prompt;
    EXPECT_EQ(run.request.Settings().rootPerson, 1);
  }
}

TEST(ChartRequestE2e, FileDialogue) {
  // nul in any case discards the chart.
  RequestRun nul("A");
  nul.m.keyboard.PushKeys("nUl                  {Enter}");
  nul.m.keyboard.PushCheck([&] { EXPECT_EQ(nul.request.Channel().Name(), "NUL:"); });
  nul.m.keyboard.PushKeys(
      "1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  nul.Run();
  EXPECT_EQ(TrimRight(nul.state.OutputFileName), "nUl");
  EXPECT_FALSE(nul.m.Exists("CHART.TXT"));

  // A folder that does not exist: the bell, and the dialogue again; an empty name ends it.
  RequestRun missing("B");
  missing.m.keyboard.PushKeys("NOWHERE\\X.TXT        {Enter}");
  missing.m.keyboard.PushCheck([&] {
    EXPECT_EQ(missing.m.screen.Beeps(), 1);
    EXPECT_EQ(missing.Text(2, 2, 24), "Output will go to file: ");
  });
  missing.m.keyboard.PushKeys(
      "{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}");
  missing.Run();
  EXPECT_EQ(missing.request.Settings().rootPerson, 0);
  EXPECT_EQ(missing.state.OutputFileName, std::string(21, ' '));

  // An existing file is added to, not replaced.
  RequestRun existing("A");
  existing.m.WriteFile("CHART.TXT", "old chart\r\n");
  existing.options.BirthMarkChar = '*';
  existing.options.LifeLineChar = '-';
  PushLeftColumnPrintout(existing.m.keyboard);
  existing.Run();
  existing.request.CloseOutput();
  EXPECT_EQ(existing.m.ReadFile("CHART.TXT"),
            "old chart\r\n" + Fixture("three_generations_left.txt"));
}

TEST(ChartRequestE2e, PrinterPorts) {
  for (int port : {1, 2}) {
    RequestRun run("P");
    run.options.PrinterPort = port;
    run.options.PrinterSequence2 = {27, 15, 999, 999, 999, 999, 999};
    run.m.keyboard.PushKeys("1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
    run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}");  // regular, compressed, 2, 130
    run.Run();
    // The job is handed on at the end of the request, and the person told where it went.
    EXPECT_FALSE(run.request.Channel().IsOpen());
    EXPECT_NE(run.m.screen.Snapshot().find("captured"), std::string::npos);
    EXPECT_EQ(run.m.clock.waits, std::vector<int>{2});
    const std::string& bytes = run.m.printers.bytes[port];
    ASSERT_GE(bytes.size(), 5u) << port;
    EXPECT_EQ(bytes.substr(0, 5), "\x1b\x0f \r\n");
    EXPECT_EQ(bytes.back(), '\f');
    EXPECT_EQ(run.m.printers.bytes.count(3 - port), 0u);
  }
}

TEST(ChartRequestE2e, AFullDiskIsReportedAndTheNextChartGoesOn) {
  RequestRun run("A");
  run.options.BirthMarkChar = '*';
  run.options.LifeLineChar = '-';
  run.m.keyboard.PushKeys("{Enter}1{Enter}1{Enter}{Enter}N{Enter}{Enter}{Enter}");
  // The disk fills while the strips are written.
  run.m.keyboard.PushCheck([&] { run.dos.write_budget = 300; });
  run.m.keyboard.PushKeys("{Enter}U{Enter}{Enter}50 {Enter}");
  run.Run();
  EXPECT_NE(run.m.screen.Snapshot().find("Cannot write to CHART.TXT - error 61 (disk full)"),
            std::string::npos)
      << run.m.screen.Snapshot();
  EXPECT_EQ(run.m.ReadFile("CHART.TXT").size(), 300u);
  EXPECT_EQ(run.m.clock.waits, std::vector<int>{3});

  // Room again: the next request appends a whole chart.
  run.dos.write_budget = -1;
  PushLeftColumnPrintout(run.m.keyboard);
  run.Run();
  run.request.CloseOutput();
  const std::string file = run.m.ReadFile("CHART.TXT");
  EXPECT_EQ(file.substr(300), Fixture("three_generations_left.txt"));
}

TEST(ChartRequestE2e, AWorkFileThatFailsEndsTheRequestWithAMessage) {
  struct Case {
    std::int64_t write_budget;
    int read_error;
    const char* message;
  } cases[] = {
      {30, 0, "Cannot use the work file ZTTEMPAH.DAT - error 61 (disk full)"},
      {-1, platform::dos_error::kDeviceIoError,
       "Cannot use the work file ZTTEMPAH.DAT - error 57 (device I/O error)"},
  };
  for (const Case& c : cases) {
    RequestRun run("D");
    run.m.keyboard.PushKeys("1{Enter}{Enter}{Enter}{Enter}{Enter}");
    run.m.keyboard.PushCheck([&] {
      run.dos.write_budget = c.write_budget;
      run.dos.read_error = c.read_error;
    });
    run.m.keyboard.PushKeys("{Enter}");
    run.Run();
    EXPECT_NE(run.m.screen.Snapshot().find(c.message), std::string::npos)
        << run.m.screen.Snapshot();
    EXPECT_EQ(run.request.LastChart().R, 0);
    EXPECT_EQ(run.m.clock.waits, std::vector<int>{3});
  }
}

TEST(ChartRequestE2e, AFolderThatMayNotBeWrittenIsReported) {
  RequestRun run("A");
  namespace fs = std::filesystem;
  fs::create_directory(run.m.dir() / "RO");
  fs::permissions(run.m.dir(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  fs::permissions(run.m.dir() / "RO", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  // As a user who may not write there (not root, who may write anywhere).
  const int result = platform::testing::RunUnprivileged([&] {
    bool said = false;
    run.m.keyboard.PushKeys("RO\\CHART.TXT         {Enter}");
    run.m.keyboard.PushCheck([&] {
      said = run.m.screen.RowText(4).starts_with("Cannot write to RO\\CHART.TXT - error") &&
             run.m.screen.Beeps() == 1;
    });
    // The name again, emptied: the request ends, and the program goes on.
    run.m.keyboard.PushKeys("{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Enter}");
    run.request.Run(run.state);
    return said && run.m.keyboard.Exhausted() && !run.request.Channel().IsOpen() ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  fs::permissions(run.m.dir() / "RO", fs::perms::owner_all, fs::perm_options::add);
}

TEST(ChartRequestE2e, AFileThatCannotBeCreatedIsReported) {
  RequestRun run("A");
  run.dos.open_error = platform::dos_error::kPermissionDenied;
  run.m.keyboard.PushKeys("{Enter}");
  run.m.keyboard.PushCheck([&] {
    const std::string message = "Cannot write to CHART.TXT - error 70 (permission denied)";
    EXPECT_EQ(run.Text(4, 1, message.size()), message);
    EXPECT_EQ(run.m.screen.Beeps(), 1);
    run.dos.open_error = 0;
  });
  run.m.keyboard.PushKeys("{Enter}1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F7}");
  run.Run();
  EXPECT_EQ(run.request.Channel().Name(), "CHART.TXT");

  // The work file cannot be opened either: said, and the request ends before the person.
  RequestRun screen("D");
  screen.dos.open_error = platform::dos_error::kPermissionDenied;
  screen.Run();
  EXPECT_NE(screen.m.screen.Snapshot().find(
                "Cannot open the work file ZTTEMPAH.DAT - error 70 (permission denied)"),
            std::string::npos);
}

}  // namespace
}  // namespace zt::chart
