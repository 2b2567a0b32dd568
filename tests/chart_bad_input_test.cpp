// Whole chart requests over input that is damaged or odd: an events file of binary bytes and
// over-long lines with no line end, a work file left over from an interrupted run, a family
// that is its own ancestor. No crash, no hang, the chart as the rules give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_request.h"
#include "chart/output/printer_output.h"
#include "chart/testing/family_fixture.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

struct Machine {
  platform::TestPlatform m;
  Options options;
  CursorShapes cursor;
  FieldServices services;
  FieldEditor editor{m.screen, m.keyboard, m.mouse, options, cursor, services, false};
  testing::FamilyFixture family{m};
  PersonChooser chooser;
  OutputStage output{
      {m.screen, m.keyboard, m.clock, m.platform().dos, m.printers}, options, editor};
  ChartRequest request{
      {m.screen, m.clock, *m.dos}, options, editor, family.Family(), chooser, output};
  ChartShellState state;

  Machine() {
    state.OutputDestination = "D";
    state.ChartVerb = "Chart";
  }
  // A viewer chart of person 1 with every default answer.
  void ChartPersonOne() {
    m.keyboard.PushKeys("1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}");
    request.Run(state);
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
    EXPECT_FALSE(m.Exists("ZTTEMPAH.DAT"));
  }
};

TEST(ChartBadInput, DamagedEventsFileAndLeftOverWorkFile) {
  Machine run;
  run.family.Open({{1, "Root", "1900", "1980", 0}}, {});
  run.state.NextPersonNumber = 2;
  std::string events;
  for (int b = 0; b < 256; ++b) events += static_cast<char>(b);  // every byte, Ctrl-Z too
  events = "1950 1960 first\r\n" + std::string(200000, '\xdb') + "\r\n" +
           "99999999999999999999 -2147483649 huge\r\n" + events;
  run.m.WriteFile("ZTEVENTS.TXT", events);
  run.m.WriteFile("ZTTEMPAH.DAT", std::string(100000, '9'));  // a run that was cut off
  run.ChartPersonOne();
  const Chart& chart = run.request.LastChart();
  // Root on row 3, the blank row, "first" on row 5; the line of 200000 characters reads as
  // year 0 and is left out, and so is the line of huge numbers, whose start reads as 9999;
  // reading stops at the Ctrl-Z among the bytes.
  EXPECT_EQ(chart.R, 5);
  EXPECT_NE(chart.rows.Row(5).find("first"), std::string::npos);
}

TEST(ChartBadInput, AFamilyThatIsItsOwnAncestorChartsAtOnce) {
  Machine run;
  // 1's parents are 2 and 3, whose parents are 1 and 2, and so on around.
  run.family.Open({{1, "One", "1900", "1950", 1},
                   {2, "Two", "1870", "1930", 2},
                   {3, "Three", "1875", "1940", 1}},
                  {{1, 2, 3}, {2, 1, 2}});
  run.state.NextPersonNumber = 4;
  run.m.WriteFile("ZTEVENTS.TXT", "1900 1910 never drawn\r\n");
  run.state.OutputDestination = "A";
  run.m.keyboard.PushKeys("NUL{Enter}1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  run.m.keyboard.PushCheck([&] {
    EXPECT_NE(run.m.screen.Snapshot().find("Reached the maximum of 200 lines"), std::string::npos)
        << run.m.screen.Snapshot();
  });
  run.m.keyboard.PushKeys("{F7}");
  run.request.Run(run.state);
  EXPECT_TRUE(run.m.keyboard.Exhausted());
  const Chart& chart = run.request.LastChart();
  EXPECT_EQ(chart.R, 199);
  for (int r = 3; r <= 199; ++r) EXPECT_EQ(chart.rows.Row(r).find("never"), std::string::npos);
}

}  // namespace
}  // namespace zt::chart
