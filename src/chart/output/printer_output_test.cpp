// The output stage over the test machine: the print dialogue through the field editor, the
// strips written to a text file, the printer codes, and a destination that fails.
#include "chart/output/printer_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/output_channel.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

// A chart of R rows whose row r holds its number at column 1 and a letter in every column up
// to L, so that strips can be told apart.
Chart LetteredChart(int R, int L) {
  Chart chart;
  chart.R = R;
  chart.L = L;
  for (int r = 1; r <= R; ++r) {
    std::string text;
    for (int c = 1; c <= L; ++c) text += static_cast<char>('a' + (c - 1) % 26);
    chart.rows.Write(r, 1, text);
    chart.rows.Write(r, 1, std::to_string(r));
  }
  return chart;
}

struct PrintRun {
  platform::TestPlatform m;
  Options options;
  CursorShapes cursor;
  FieldServices services;
  FieldEditor editor{m.screen, m.keyboard, m.mouse, options, cursor, services, false};
  OutputChannel channel{m.platform().dos};
  Chart chart;
  std::string destination = "A";

  PrintRun(int R, int L) : chart(LetteredChart(R, L)) {
    EXPECT_EQ(channel.Open("OUT.TXT", platform::OpenMode::kAppend), 0);
  }
  // Runs the stage and returns what reached the file.
  std::string Run() {
    OutputStage stage({m.screen, m.keyboard, m.clock, m.platform().dos, m.printers}, options,
                      editor);
    stage.Run(ChartOutputContext{chart, channel, "\r\n", destination});
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
    EXPECT_EQ(channel.Close(), 0);
    return m.ReadFile("OUT.TXT");
  }
  std::string Field(int row, int col, int n) const {
    return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1),
                                        static_cast<std::size_t>(n));
  }
};

// What one strip of the chart must be: a line with one blank, rows 1 and 2, then R down to 1,
// each with the margin in front, then a form feed.
std::string Strip(const Chart& chart, int margin, int start, int width) {
  std::string out = " \r\n";
  auto line = [&](int r) {
    out += std::string(static_cast<std::size_t>(margin), ' ');
    const std::string& row = chart.rows.Row(r);
    if (start < 600)
      out += row.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width));
    out += "\r\n";
  };
  line(1);
  line(2);
  for (int r = chart.R; r >= 1; --r) line(r);
  return out + "\f";
}

TEST(RegularPrint, StripsOfTheChosenWidth) {
  struct Case {
    int L;
    const char* width_answer;  // typed over the proposal, blank-padded to the field
    int width;
    int strips;
  } cases[] = {
      {150, "75   ", 75, 2},
      {151, "75   ", 75, 3},    // the last strip holds one chart column
      {40, "9    ", 75, 1},     // below 10 becomes 75
      {600, "1000 ", 1000, 1},  // nothing past the 600th column
  };
  for (const Case& c : cases) {
    PrintRun run(5, c.L);
    run.m.keyboard.PushKeys("{Enter}U{Enter}{Enter}");
    run.m.keyboard.PushText(c.width_answer);
    run.m.keyboard.PushEnter();
    const std::string out = run.Run();
    std::string expected;
    for (int s = 0; s < c.strips; ++s) expected += Strip(run.chart, 2, s * c.width, c.width);
    EXPECT_EQ(out, expected) << "L=" << c.L;
  }
}

TEST(RegularPrint, ProposalsAndMargins) {
  struct Case {
    int L;
    const char* proposal;  // at row 20, column 70
    const char* choice;    // typed there
    const char* margin;    // typed over "2 "
    int leftMargin;
    const char* width;  // the proposal at row 22, column 45
  } cases[] = {
      {80, "R", "{Enter}", "{Enter}", 2, "78  "},
      {81, "C", "{Enter}", "{Enter}", 2, "130  "},
      {81, "C", "U{Enter}", "{Enter}", 2, "130  "},
      {81, "C", "x{Enter}", "-3{Enter}", 1, "131  "},  // anything else is "unchanged"
      {50, "R", "r{Enter}", "0 {Enter}", 0, "80  "},
      {50, "R", "{Enter}", ".5{Enter}", 0, "80  "},  // a half goes to the even neighbour
      {50, "R", "{Enter}", "7{Enter}", 7, "73  "},
  };
  for (const Case& c : cases) {
    PrintRun run(3, c.L);
    run.m.keyboard.PushEnter();  // regular print
    run.m.keyboard.PushCheck([&run, &c] {
      const std::string length = "line length is " + FormatNumber(c.L) + " characters.";
      EXPECT_EQ(run.Field(18, 1, static_cast<int>(length.size())), length);
      EXPECT_EQ(run.Field(20, 70, 1), c.proposal) << c.L;
    });
    run.m.keyboard.PushKeys(c.choice);
    run.m.keyboard.PushKeys(c.margin);
    run.m.keyboard.PushCheck([&run, &c] {
      EXPECT_EQ(run.Field(22, 45, static_cast<int>(std::string(c.width).size())), c.width)
          << c.choice << c.margin;
    });
    run.m.keyboard.PushKeys("10  {Enter}");
    const std::string out = run.Run();
    EXPECT_EQ(out.substr(0, 3 + c.leftMargin + 10 + 2),
              " \r\n" + std::string(static_cast<std::size_t>(c.leftMargin), ' ') + "1bcdefghij\r\n")
        << c.choice << c.margin;
  }
}

TEST(RegularPrint, PrinterCodesGoOutFirst) {
  PrintRun run(3, 20);
  run.options.PrinterSequence1 = {27, 64, 999, 999, 999, 999, 999};
  run.m.keyboard.PushKeys("{Enter}R{Enter}{Enter}{Enter}");
  const std::string out = run.Run();
  EXPECT_EQ(out.substr(0, 5), "\x1b@ \r\n");

  PrintRun compressed(3, 20);
  compressed.options.PrinterSequence2 = {15, 0, 256, -1, 255, 0, 0};
  compressed.m.keyboard.PushKeys("{Enter}C{Enter}{Enter}{Enter}");
  EXPECT_EQ(compressed.Run().substr(0, 8), std::string("\x0f\0\xff\0\0 \r\n", 8));

  PrintRun none(3, 20);
  none.options.PrinterSequence1 = {0, 27, 64, 0, 0, 0, 0};
  none.m.keyboard.PushKeys("{Enter}R{Enter}{Enter}{Enter}");
  EXPECT_EQ(none.Run().substr(0, 3), " \r\n");
}

TEST(SendPrinterCodes, SequencesByNumber) {
  platform::TestPlatform m;
  Options options;
  options.PrinterSequence3 = {1, 2, 3, 256, 4, 5, 6};
  options.PrinterSequence4 = {7, 0, 0, 0, 0, 0, 0};
  OutputChannel channel(m.platform().dos);
  ASSERT_EQ(channel.Open("CODES.TXT", platform::OpenMode::kOutput), 0);
  EXPECT_EQ(SendPrinterCodes(channel, options, 3), 0);
  EXPECT_EQ(SendPrinterCodes(channel, options, 4), 0);
  EXPECT_EQ(SendPrinterCodes(channel, options, 5), 0);
  EXPECT_EQ(SendPrinterCodes(channel, options, 1), 0);  // all zero: nothing
  EXPECT_EQ(channel.Close(), 0);
  EXPECT_EQ(m.ReadFile("CODES.TXT"), std::string("\1\2\3\4\5\6\7\0\0\0\0\0\0", 13));
}

TEST(RegularPrint, ControlBytesFromTheDataGoOutAsBlanks) {
  // A name holding printer commands (reset, double width, form feed, a bit image that would
  // swallow the next 65535 bytes) must not reach the printer as commands; the program's own
  // codes and line ends still do.
  const std::string hostile = std::string(
      "\x1b@A\x1bW1B\fC\x1bL\xff\xff"
      "D\0E\x1f",
      17);
  PrintRun run(2, 30);
  run.chart.rows.Write(1, 3, hostile);
  run.options.PrinterSequence1 = {27, 64, 256, 256, 256, 256, 256};
  run.m.keyboard.PushKeys("{Enter}R{Enter}{Enter}{Enter}");
  const std::string out = run.Run();
  const std::string cleaned =
      " @A W1B C L\xff\xff"
      "D E ";
  EXPECT_EQ(out.substr(0, 2), "\x1b@");  // the program's own reset
  const std::string row1 = "\r\n  1b" + cleaned + "tuvwxyzabcd";
  EXPECT_NE(out.find(row1), std::string::npos) << out;
  // Only the program's bytes below 32 remain: its codes, CR LF and the form feed.
  std::string low;
  for (const char c : out.substr(2))
    if (static_cast<unsigned char>(c) < 32) low += c;
  EXPECT_EQ(low, std::string("\r\n") + "\r\n\r\n\r\n\r\n" + "\f");

  // The screen viewer shows the same bytes as their glyphs (chart row 1 on screen row 1).
  PrintRun view(2, 30);
  view.chart.rows.Write(1, 3, hostile);
  view.destination = "D";
  view.m.keyboard.PushCheck([&view, &hostile] {
    std::string shown;
    for (int c = 3; c < 3 + static_cast<int>(hostile.size()); ++c)
      shown += static_cast<char>(view.m.screen.At(1, c).ch);
    EXPECT_EQ(shown, hostile);
  });
  view.m.keyboard.PushChar(27);
  EXPECT_EQ(view.Run(), "");
}

TEST(RegularPrint, QuitAtAnyPromptEndsTheRequest) {
  const char* scripts[] = {
      "{F7}",                       // the menu
      "{Enter}{F7}",                // regular or compressed
      "{Enter}Q{Enter}",            // Q
      "{Enter}{Enter}{F7}",         // margin
      "{Enter}{Enter}{Enter}{F7}",  // width
  };
  for (const char* keys : scripts) {
    PrintRun run(3, 20);
    run.m.keyboard.PushKeys(keys);
    EXPECT_EQ(run.Run(), "") << keys;
  }
  // After R the codes are already out when the margin prompt is left by quit.
  PrintRun run(3, 20);
  run.options.PrinterSequence1 = {18, 0, 0, 0, 0, 0, 0};
  run.m.keyboard.PushKeys("{Enter}R{Enter}{F7}");
  EXPECT_EQ(run.Run(), std::string("\x12\0\0\0\0\0\0", 7));
}

TEST(OutputStage, SidewaysIsNotYetAvailable) {
  for (const char* answer : {"2", "3"}) {
    PrintRun run(3, 20);
    run.m.keyboard.PushText(answer);
    run.m.keyboard.PushEnter();
    EXPECT_EQ(run.Run(), "");
    const std::string message = "Sideways printing is not available in this version.";
    EXPECT_EQ(run.Field(18, 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(run.m.clock.waits, std::vector<int>{3});
  }
}

TEST(OutputStage, SidewaysAnswersGiveTheRowsPerPass) {
  struct Recorder final : SidewaysOutput {
    std::vector<int> passes;
    void Print(const ChartOutputContext&, int rowsPerPass) override {
      passes.push_back(rowsPerPass);
    }
  } recorder;
  for (const char* answer : {"2", "3"}) {
    PrintRun run(3, 20);
    run.m.keyboard.PushText(answer);
    run.m.keyboard.PushEnter();
    OutputStage stage(
        {run.m.screen, run.m.keyboard, run.m.clock, run.m.platform().dos, run.m.printers},
        run.options, run.editor, &recorder);
    stage.Run(ChartOutputContext{run.chart, run.channel, "\r\n", "A"});
  }
  EXPECT_EQ(recorder.passes, (std::vector<int>{66, 114}));
}

TEST(OutputStage, ScreenDestinationRunsTheViewer) {
  PrintRun run(3, 20);
  run.destination = "D";
  run.m.keyboard.PushCheck([&run] {
    EXPECT_EQ(run.Field(1, 1, 4), "1bcd");
    EXPECT_EQ(run.Field(3, 1, 4), "3bcd");  // the highest row at the top
    EXPECT_EQ(run.Field(25, 2, 8), "Use arro");
  });
  run.m.keyboard.PushChar(27);
  EXPECT_EQ(run.Run(), "");
}

TEST(RegularPrint, AFailedWriteIsReportedAndTheProgramGoesOn) {
  PrintRun run(3, 20);
  run.m.printers.fail_writes = true;
  ASSERT_EQ(run.channel.Open("LPT1:", platform::OpenMode::kOutput), 0);
  run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}");
  OutputStage stage(
      {run.m.screen, run.m.keyboard, run.m.clock, run.m.platform().dos, run.m.printers},
      run.options, run.editor);
  stage.Run(ChartOutputContext{run.chart, run.channel, "\r\n", "P"});
  EXPECT_TRUE(run.m.keyboard.Exhausted());
  EXPECT_NE(run.channel.Error(), 0);
  EXPECT_NE(run.m.screen.RowText(23).find("Cannot write to LPT1: - error"), std::string::npos)
      << run.m.screen.Snapshot();
  EXPECT_EQ(run.m.clock.waits, std::vector<int>{3});
}

// Documents as the shell makes them, told apart by what they were made of.
struct FakeDocuments final : PrinterDocuments {
  int charts = 0;
  std::vector<std::string> streams;  // of the sideways prints
  std::vector<bool> wide;
  std::string problem;  // when set, no document can be made
  PrinterDocument Chart(const zt::chart::Chart& chart, const ChartSettings& settings) override {
    ++charts;
    if (!problem.empty()) return {{}, {}, problem};
    return {"Ancestors of " + std::to_string(settings.rootPerson),
            "%PDF-chart of " + std::to_string(chart.R) + " rows",
            {}};
  }
  PrinterDocument Sheets(std::string_view stream, bool wide_carriage,
                         const ChartSettings& settings) override {
    streams.emplace_back(stream);
    wide.push_back(wide_carriage);
    return {"Ancestors of " + std::to_string(settings.rootPerson), "%PDF-sheets", {}};
  }
};

// A sideways print that sends a stream of its own, or nothing (a quit at its first prompt).
struct StreamSideways final : SidewaysOutput {
  std::string stream;
  void Print(const ChartOutputContext& context, int rowsPerPass) override {
    if (!stream.empty()) {
      EXPECT_EQ(context.channel.Write(stream + std::to_string(rowsPerPass)), 0);
    }
  }
};

// The run of a chart to printer port 1 whose queue takes what kind says.
struct PortRun : PrintRun {
  ChartSettings settings;
  FakeDocuments documents;
  StreamSideways sideways;
  explicit PortRun(platform::QueueKind kind) : PrintRun(3, 20) {
    EXPECT_EQ(channel.Open("LPT1:", platform::OpenMode::kOutput), 0);
    m.printers.queue = kind;
    settings.rootPerson = 7;
  }
  void Run(PrinterDocuments* with = nullptr) {
    OutputStage stage({m.screen, m.keyboard, m.clock, m.platform().dos, m.printers}, options,
                      editor, &sideways, with ? with : &documents);
    stage.Run(ChartOutputContext{chart, channel, "\r\n", "P", &settings});
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
  }
  bool Shows(std::string_view text) const {
    return m.screen.Snapshot().find(text) != std::string::npos;
  }
};

// A queue that takes documents gets the chart as a PDF of its own job, and none of the strips'
// questions are asked: the port's job of printer codes is closed empty.
TEST(DocumentPrint, ARegularPrintGoesAsThePdfOfTheChart) {
  PortRun run(platform::QueueKind::kDocument);
  run.m.keyboard.PushEnter();  // 1 = regular print
  run.Run();
  ASSERT_EQ(run.m.printers.documents.size(), 1u);
  EXPECT_EQ(run.m.printers.documents[0].port, 1);
  EXPECT_EQ(run.m.printers.documents[0].title, "Ancestors of 7");
  EXPECT_EQ(run.m.printers.documents[0].pdf, "%PDF-chart of 3 rows");
  EXPECT_EQ(run.m.printers.bytes[1], "");
  EXPECT_FALSE(run.channel.IsOpen());
  EXPECT_TRUE(run.Shows("The printer takes documents: the chart goes to it as a PDF."));
  EXPECT_TRUE(run.Shows("Sent to the printer spooler (test)."));
  EXPECT_TRUE(run.Shows("It went as the chart as a PDF: this printer takes documents."));
  EXPECT_EQ(run.m.clock.waits, std::vector<int>{2});
}

// Sideways printing to such a queue draws the very stream it would have sent (the wide
// carriage's too) and sends the sheets; a print that sent nothing sends no document.
TEST(DocumentPrint, ASidewaysPrintGoesAsItsSheets) {
  for (const char* answer : {"2", "3"}) {
    SCOPED_TRACE(answer);
    PortRun run(platform::QueueKind::kDocument);
    run.sideways.stream = std::string(
        "\x1b"
        "3\x18\x1bL\x02\x00",
        7);
    run.m.keyboard.PushText(answer);
    run.m.keyboard.PushEnter();
    run.Run();
    const bool wide = std::string(answer) == "3";
    ASSERT_EQ(run.documents.streams.size(), 1u);
    EXPECT_EQ(run.documents.streams[0], run.sideways.stream + (wide ? "114" : "66"));
    EXPECT_EQ(run.documents.wide, std::vector<bool>{wide});
    ASSERT_EQ(run.m.printers.documents.size(), 1u);
    EXPECT_EQ(run.m.printers.documents[0].pdf, "%PDF-sheets");
    EXPECT_EQ(run.m.printers.bytes[1], "");
    EXPECT_TRUE(run.Shows("It went as the sideways sheets as a PDF"));
  }
  PortRun quit(platform::QueueKind::kDocument);
  quit.m.keyboard.PushText("2");
  quit.m.keyboard.PushEnter();
  quit.Run();
  EXPECT_TRUE(quit.documents.streams.empty());
  EXPECT_TRUE(quit.m.printers.documents.empty());
  EXPECT_TRUE(quit.channel.IsOpen());  // the request finishes its job, as after any quit
}

// Where the printer codes still go: a raw queue, a machine without documents, a file.
TEST(DocumentPrint, ARawQueueOrAFileGetsThePrinterCodes) {
  const std::string codes = Strip(LetteredChart(3, 20), 2, 0, 78);
  {
    PortRun run(platform::QueueKind::kRaw);
    run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}");
    run.Run();
    EXPECT_EQ(run.documents.charts, 0);
    EXPECT_TRUE(run.m.printers.documents.empty());
    EXPECT_EQ(run.channel.Close(), 0);
    EXPECT_EQ(run.m.printers.bytes[1], codes);
  }
  {
    PrintRun run(3, 20);  // to the file OUT.TXT
    run.m.printers.queue = platform::QueueKind::kDocument;
    FakeDocuments documents;
    ChartSettings settings;
    run.m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}");
    OutputStage stage(
        {run.m.screen, run.m.keyboard, run.m.clock, run.m.platform().dos, run.m.printers},
        run.options, run.editor, nullptr, &documents);
    stage.Run(ChartOutputContext{run.chart, run.channel, "\r\n", "A", &settings});
    EXPECT_EQ(run.channel.Close(), 0);
    EXPECT_EQ(documents.charts, 0);
    EXPECT_EQ(run.m.ReadFile("OUT.TXT"), codes);
  }
}

// A chart that cannot be made into a PDF is not printed at all, and the screen says why.
TEST(DocumentPrint, AChartThatCannotBeMadeIsNotPrinted) {
  PortRun run(platform::QueueKind::kDocument);
  run.documents.problem = "The chart could not be made into a PDF: the folder is gone";
  run.m.keyboard.PushEnter();
  run.Run();
  EXPECT_EQ(run.documents.charts, 1);
  EXPECT_TRUE(run.m.printers.documents.empty());
  EXPECT_TRUE(run.Shows(run.documents.problem));
  EXPECT_TRUE(run.Shows("Nothing was printed."));
  EXPECT_EQ(run.m.clock.waits, std::vector<int>{3});
}

}  // namespace
}  // namespace zt::chart
