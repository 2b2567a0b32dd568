// The screen viewer over a scripted keyboard: the window after each key, compared with the
// picture a full redraw of that window must give.
#include "chart/output/screen_viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/test_platform.h"

namespace zt::chart {
namespace {

using platform::scan::kDown;
using platform::scan::kLeft;
using platform::scan::kRight;
using platform::scan::kUp;

// The leading blank stands for column 1, since the viewer prints its prompt from column 2 of row
// 25.
constexpr const char* kPrompt = " Use arrow keys to shift LEFT RIGHT UP DOWN,  ESC to quit";

// A chart whose every row says which it is, near its start and at columns 100 and 590.
Chart NumberedChart(int R) {
  Chart chart;
  chart.R = R;
  chart.L = 600;
  for (int r = 1; r <= R; ++r) {
    chart.rows.Write(r, 1, "row " + std::to_string(r));
    chart.rows.Write(r, 100, "c100 of " + std::to_string(r));
    chart.rows.Write(r, 590, "end " + std::to_string(r));
  }
  return chart;
}

// The screen a full redraw of the window (start column, top and bottom rows) shows.
std::string Expected(const Chart& chart, int start, int top, int bottom) {
  auto slice = [&](int r) {
    const std::string& row = chart.rows.Row(r);
    // A start past column 600 must skip substr, which throws when its offset lies beyond the
    // string: start 615 gives offset 614 and so a blank line.
    std::string text = start - 1 < 600 ? row.substr(static_cast<std::size_t>(start - 1), 80) : "";
    text.resize(80, ' ');
    return text;
  };
  std::string screen;
  // Trailing blanks are dropped from each line here, so rows that differ only in padding compare
  // equal.
  auto add = [&](std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    screen += line + "\n";
  };
  add(slice(1));
  add(slice(2));
  int shown = 0;
  // Nothing caps this loop, so callers must pass at most 21 rows, the height of screen rows 3 to
  // 23. A 13-row chart leaves 8 lines for the filler below.
  for (int r = top; r >= bottom; --r, ++shown) add(slice(r));
  for (; shown < 21; ++shown) add("");
  add("");  // row 24
  screen += kPrompt;
  return screen;
}

struct ViewerRun {
  platform::TestPlatform m;
  Chart chart;
  explicit ViewerRun(int R) : chart(NumberedChart(R)) {}
  // Presses a key and then checks the window.
  void Then(platform::Key key, int start, int top, int bottom, const char* what) {
    m.keyboard.Push(key);
    // The check is queued behind the key, so it sees the screen once the viewer has handled that
    // key and polls again. It captures this, so the ViewerRun must outlive the run.
    m.keyboard.PushCheck([this, start, top, bottom, what] {
      EXPECT_EQ(m.screen.Snapshot(), Expected(chart, start, top, bottom)) << what;
    });
  }
  // Checks without a key of its own: for the opening picture, or after a series of keys pushed
  // directly.
  void Check(int start, int top, int bottom, const char* what) {
    m.keyboard.PushCheck([this, start, top, bottom, what] {
      EXPECT_EQ(m.screen.Snapshot(), Expected(chart, start, top, bottom)) << what;
    });
  }
  void Run() {
    // Esc ends the viewer's loop, so it has to be queued last: every Then and Check must come
    // before Run.
    m.keyboard.PushChar(27);
    ScreenViewer viewer(m.screen, m.keyboard);
    viewer.Run(chart);
    EXPECT_TRUE(m.keyboard.Exhausted());
  }
};

TEST(ScreenViewer, ShortChartDoesNotScroll) {
  ViewerRun v(13);
  v.Check(1, 13, 1, "start: the highest row at the top");
  v.Then(platform::Key::Ext(kDown), 1, 13, 1, "down does nothing");
  v.Then(platform::Key::Ext(kUp), 1, 13, 1, "up redraws the same picture");
  v.Then(platform::Key::Char(13), 1, 13, 1, "Enter changes nothing");
  v.Then(platform::Key::Char('x'), 1, 13, 1, "nor does another key");
  v.Run();
}

TEST(ScreenViewer, DownScrollsByFiveAndStopsAtTheFirstRow) {
  ViewerRun v(25);
  v.Check(1, 25, 5, "start");
  // The window starts at rows 25 to 5; only 4 rows remain below 5, so the step shrinks and the top
  // becomes 1 + 20 = 21.
  v.Then(platform::Key::Ext(kDown), 1, 21, 1, "25 rows: the first step is 4 rows");
  v.Then(platform::Key::Ext(kDown), 1, 21, 1, "then nothing moves");
  v.Run();

  ViewerRun w(40);
  w.Then(platform::Key::Ext(kDown), 1, 35, 15, "five rows scrolled in");
  w.Then(platform::Key::Ext(kDown), 1, 30, 10, "five more");
  w.Then(platform::Key::Ext(kDown), 1, 25, 5, "and five more");
  w.Then(platform::Key::Ext(kDown), 1, 21, 1, "the last step is what is left");
  w.Then(platform::Key::Ext(kUp), 1, 26, 6, "up moves five back");
  w.Then(platform::Key::Ext(kUp), 1, 31, 11, "and five more");
  w.Then(platform::Key::Ext(kUp), 1, 36, 16, "again");
  // From bottom row 16 a full step would give 21 and a top of 41, past the 40 rows, so the window
  // is held at 40 and 20.
  w.Then(platform::Key::Ext(kUp), 1, 40, 20, "held at the top");
  w.Then(platform::Key::Ext(kUp), 1, 40, 20, "and stays");
  w.Run();
}

TEST(ScreenViewer, ScrollingInRowsOfFullWidthAndNearTheRowEnd) {
  // Rows of 80 characters end their line on the last column: each still scrolls by one.
  ViewerRun v(30);
  for (int r = 1; r <= 30; ++r) v.chart.rows.Write(r, 1, std::string(80, 'a' + r % 26));
  // The numbers tell the rows apart while the letters behind them still fill column 80.
  for (int r = 1; r <= 30; ++r) v.chart.rows.Write(r, 1, "row " + std::to_string(r));
  v.Then(platform::Key::Ext(kDown), 1, 25, 5, "full rows");
  v.Run();

  // Far right, the header is shorter than the screen: nothing scrolled stays beside it.
  ViewerRun w(30);
  for (int r = 1; r <= 30; ++r) w.chart.rows.Write(r, 595, "v" + std::to_string(r));
  // The first key counts from 0, so 30 keys give position 600, and the window starts 5 columns
  // before it, at 595.
  for (int i = 0; i < 30; ++i) w.m.keyboard.PushExt(kRight);
  w.Check(595, 30, 10, "window start 595");
  w.Then(platform::Key::Ext(kDown), 595, 25, 5, "scrolled far right");
  w.Run();
}

TEST(ScreenViewer, HorizontalSteps) {
  ViewerRun v(10);
  v.Then(platform::Key::Ext(kLeft), 1, 10, 1, "left at the start stays at column 1");
  v.Then(platform::Key::Ext(kRight), 15, 10, 1, "the first step is 14 columns");
  v.Then(platform::Key::Ext(kRight), 35, 10, 1, "then 20");
  v.Then(platform::Key::Char('M'), 55, 10, 1, "a capital M moves right too");
  v.Then(platform::Key::Ext(kLeft), 35, 10, 1, "left by 20");
  v.Then(platform::Key::Char('K'), 15, 10, 1, "K moves left");
  // Position 20 less 20 is 0, and anything below 5 becomes 1.
  v.Then(platform::Key::Ext(kLeft), 1, 10, 1, "back to the start");
  v.Run();

  ViewerRun w(10);
  for (int i = 0; i < 29; ++i) w.m.keyboard.PushExt(kRight);
  w.Check(575, 10, 1, "column 575 shows the row ends");
  w.Then(platform::Key::Ext(kRight), 595, 10, 1, "595");
  w.Then(platform::Key::Ext(kRight), 615, 10, 1,
         "past the 600th column: empty rows, the prompt stays");
  w.Run();
}

TEST(ScreenViewer, ThePositionCannotOverflow) {
  ViewerRun v(3);
  // Steps of 20 stop at 32760 after 1638 keys, because one more would pass 32767; the remaining
  // keys change nothing.
  for (int i = 0; i < 2000; ++i) v.m.keyboard.PushExt(kRight);
  v.m.keyboard.PushCheck([&] {
    EXPECT_EQ(v.m.screen.RowText(25), std::string(kPrompt) + std::string(80 - 57, ' '));
    EXPECT_EQ(v.m.screen.RowText(3), std::string(80, ' '));
  });
  // 1638 of these keys bring the position back to 1, and the rest must leave it there.
  for (int i = 0; i < 2000; ++i) v.m.keyboard.PushExt(kLeft);
  v.Check(1, 3, 1, "and all the way back");
  v.Run();
}

}  // namespace
}  // namespace zt::chart
