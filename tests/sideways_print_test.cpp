// Sideways printing checked by what the printer would put on paper: the captured stream is run
// through the preview's ESC/P interpreter, and the dots on each sheet are compared with the
// dots the chart's letters must make there, worked out from the letter file and the geometry
// of the print head (pins 1/72 inch apart, line spacing n/216 inch; 1/180 on 24 pins).
#include "chart/output/sideways_print.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chart/output/letter_file.h"
#include "chart/output_channel.h"
#include "platform/testing/test_platform.h"
#include "preview/escp_interpreter.h"
#include "setup/setup.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

using preview::Printout;

// The scripted keyboard, but with no key waiting once the script is used up, as during a
// print nobody touches the keyboard. A wait for a key then still ends the test.
class QuietKeyboard final : public platform::Keyboard {
 public:
  explicit QuietKeyboard(platform::TestKeyboard& keys) : keys_(keys) {}
  std::optional<platform::Key> Poll() override {
    if (keys_.Exhausted()) return std::nullopt;
    return keys_.Poll();
  }
  void Idle(int ms) override { keys_.Idle(ms); }

 private:
  platform::TestKeyboard& keys_;
};

// Letters whose every glyph differs from every other and whose bytes use all eight pins, so
// that a dot in the wrong place or from the wrong glyph shows.
std::string ProbeLetters() {
  std::string s(static_cast<std::size_t>(kLetterFileSize), '\0');
  for (int g = 1; g < kGlyphCount; ++g) {
    for (int j = 1; j <= kGlyphBytes; ++j) {
      s[static_cast<std::size_t>(11 * g + j - 1)] = static_cast<char>((g * 37 + j * 101) % 255 + 1);
    }
  }
  return s;
}

std::set<std::pair<std::int64_t, std::int64_t>> DotsOf(const preview::Page& page) {
  std::set<std::pair<std::int64_t, std::int64_t>> out;
  for (const preview::Dot& d : page.dots) out.emplace(d.y, d.x);
  return out;
}

struct SidewaysRun {
  platform::TestPlatform m;
  QuietKeyboard quiet{m.keyboard};
  Options options;
  CursorShapes cursor;
  FieldServices services;
  FieldEditor editor{m.screen, quiet, m.mouse, options, cursor, services, false};
  OutputChannel channel{m.platform().dos};
  Chart chart;
  std::string letters = ProbeLetters();

  SidewaysRun(int R, int L) {
    options.SidewaysLineSpacing = 24;
    chart.R = R;
    chart.L = L;
    // Year numbers, ticks, then rows of letters that differ by row and column; a vertical
    // line runs down column 2 of the person rows.
    chart.rows.Write(1, 1, "1900 1910 1920 1930");
    chart.rows.Write(2, 1, std::string(static_cast<std::size_t>(L), '-'));
    for (int r = 3; r <= R; ++r) {
      std::string text;
      for (int c = 1; c <= L; ++c) text += static_cast<char>(33 + (r * 7 + c * 3) % 94);
      text[1] = static_cast<char>(179);
      chart.rows.Write(r, 1, text);
    }
  }
  // Runs the print with rowsPerPass and returns what reached the printer.
  std::string Run(int rowsPerPass) {
    m.WriteFile("SIDEWAYS.DTA", letters);
    EXPECT_EQ(channel.Open("LPT1:", platform::OpenMode::kOutput), 0);
    SidewaysPrint print({m.screen, quiet, m.clock, m.platform().dos}, options, editor, "");
    print.Print(ChartOutputContext{chart, channel, "\r\n", "P"}, rowsPerPass);
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
    EXPECT_EQ(channel.Close(), 0);
    return m.printers.bytes[1];
  }
  unsigned char Letter(int r, int c) const {
    return static_cast<unsigned char>(
        letters[static_cast<std::size_t>(11 * GlyphOf(chart.rows.At(r, c)))]);
  }
  // Byte j (1-11) of the letter of chart character (r, c); 12-14 the gap after it.
  unsigned char Column(int r, int c, int j) const {
    const int g = c > 600 ? 0 : GlyphOf(chart.rows.At(r, c));
    if (j > 11) {
      if (!IsBoxGlyph(g)) return 0;
      j = 11;
    }
    return static_cast<unsigned char>(letters[static_cast<std::size_t>(11 * g + j - 1)]);
  }
};

// Where every dot of rows first-last must be in mode 1: chart column c on the print line
// (c - 1) * spacing/216 inch down the sheet, row r in the cell of 14 columns starting after
// the blanks; bit 7 on the top pin.
std::set<std::pair<std::int64_t, std::int64_t>> ModeOneDots(const SidewaysRun& run, int first,
                                                            int last, int pad, int column_width) {
  std::set<std::pair<std::int64_t, std::int64_t>> dots;
  const int spacing = 5 * run.options.SidewaysLineSpacing;
  for (int c = 1; c <= run.chart.L; ++c) {
    for (int r = first; r <= last; ++r) {
      for (int j = 1; j <= 14; ++j) {
        const unsigned char byte = run.Column(r, c, j);
        const std::int64_t x = pad * 72 + (14 * (r - first) + j - 1) * column_width;
        for (int k = 0; k < 8; ++k) {
          if (byte & (0x80 >> k)) dots.emplace((c - 1) * spacing + 15 * k, x);
        }
      }
    }
  }
  return dots;
}

TEST(SidewaysPrint, OnePassWithScaleRowsAndPadding) {
  SidewaysRun run(40, 12);
  run.m.keyboard.PushKeys("1{Enter}{Enter}");  // regular width, single pass
  run.m.keyboard.PushCheck(
      [&run] { EXPECT_EQ(run.m.screen.RowText(11).find("tall letters"), std::string::npos); });
  run.m.keyboard.PushMouse({});  // no key waiting at the column that ran the check
  const Printout out = preview::Interpret(run.Run(66));
  EXPECT_EQ(run.chart.R, 42);
  EXPECT_EQ(run.chart.rows.Row(41), run.chart.rows.Row(2));
  EXPECT_EQ(run.chart.rows.Row(42), run.chart.rows.Row(1));
  ASSERT_EQ(out.pages.size(), 1u);
  ASSERT_EQ(out.lines.size(), 12u);
  for (const preview::GraphicsLine& line : out.lines) {
    EXPECT_EQ(line.command, 'L');
    EXPECT_EQ(line.declared_columns, 588);  // 14 x 42, sent as 76 and 2
    EXPECT_EQ(line.x, 20 * 72);             // after 20 blanks
  }
  EXPECT_EQ(DotsOf(out.pages[0]), ModeOneDots(run, 1, 42, 20, 6));
  EXPECT_FALSE(out.cut_short);
}

TEST(SidewaysPrint, TallLettersInTwoPassesShortLettersInOne) {
  {
    SidewaysRun run(70, 6);
    run.m.keyboard.PushKeys("1{Enter}{Enter}");
    run.m.keyboard.PushCheck([&run] {
      EXPECT_EQ(run.m.screen.RowText(11).substr(0, 38), " 1 = tall letters   2 = short letters ");
    });
    run.m.keyboard.PushKeys("{Enter}");
    const Printout out = preview::Interpret(run.Run(66));
    EXPECT_EQ(run.chart.R, 72);
    ASSERT_EQ(out.pages.size(), 2u);
    EXPECT_EQ(DotsOf(out.pages[0]), ModeOneDots(run, 1, 66, 0, 6));
    EXPECT_EQ(DotsOf(out.pages[1]), ModeOneDots(run, 67, 72, 0, 6));
    ASSERT_EQ(out.lines.size(), 12u);
    EXPECT_EQ(out.lines[0].declared_columns, 14 * 66);
    EXPECT_EQ(out.lines[6].declared_columns, 84);
    EXPECT_EQ(out.lines[6].x, 0);
  }
  {
    SidewaysRun run(70, 6);
    run.m.keyboard.PushKeys("1{Enter}{Enter}2{Enter}");
    const Printout out = preview::Interpret(run.Run(66));
    ASSERT_EQ(out.pages.size(), 1u);
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[0].command, 'Z');  // 240 dots per inch
    EXPECT_EQ(out.lines[0].x, 56 * 72);    // 132 - 72 - 4 blanks
    EXPECT_EQ(DotsOf(out.pages[0]), ModeOneDots(run, 1, 72, 56, 3));
  }
  // Any other answer: tall letters.
  SidewaysRun run(70, 6);
  run.m.keyboard.PushKeys("1{Enter}{Enter}3{Enter}");
  EXPECT_EQ(preview::Interpret(run.Run(66)).pages.size(), 2u);
}

TEST(SidewaysPrint, ScaleRowsOnlyBelow198) {
  struct Case {
    int R, final_R, passes, last_rows;
  } cases[] = {{197, 199, 4, 1}, {198, 198, 3, 66}, {199, 199, 4, 1}};
  for (const Case& c : cases) {
    SidewaysRun run(c.R, 2);
    run.m.keyboard.PushKeys("1{Enter}{Enter}{Enter}");
    const std::string top = run.chart.rows.Row(c.R);
    const Printout out = preview::Interpret(run.Run(66));
    EXPECT_EQ(run.chart.R, c.final_R);
    if (c.R >= 198) {
      EXPECT_EQ(run.chart.rows.Row(c.R), top);
    }
    ASSERT_EQ(out.pages.size(), static_cast<std::size_t>(c.passes)) << c.R;
    EXPECT_EQ(out.lines.back().declared_columns, 14 * c.last_rows) << c.R;
    EXPECT_EQ(DotsOf(out.pages.back()),
              ModeOneDots(run, c.final_R - c.last_rows + 1, c.final_R, 0, 6))
        << c.R;
  }
}

// Modes 2 and 3: the pair of columns c, c + 1 prints as two half-lines 1/216 inch apart, so the
// first character's eight dots fall at 0, 1, 3, 4, 6, 7, 9, 10 /216 inch below the line and
// the second's four pins (mode 2) or three pins (mode 3) further down.
std::set<std::pair<std::int64_t, std::int64_t>> HalfLineDots(const SidewaysRun& run, int mode,
                                                             int pad) {
  std::set<std::pair<std::int64_t, std::int64_t>> dots;
  const int S = run.options.SidewaysLineSpacing;
  const int pair_advance = 5 * (1 + std::clamp(mode == 2 ? S + 4 : S - 1, 0, 255));
  const int second_pin = mode == 2 ? 4 : 3;
  for (int c = 1; c <= run.chart.L; c += 2) {
    const std::int64_t y = (c - 1) / 2 * pair_advance;
    for (int r = 1; r <= run.chart.R; ++r) {
      for (int j = 1; j <= 14; ++j) {
        const std::int64_t x = pad * 72 + (14 * (r - 1) + j - 1) * 6;
        for (int bit = 0; bit < 8; ++bit) {
          const int i = 7 - bit;  // 0 for the top dot
          const std::int64_t down = 15 * (i / 2) + 5 * (i % 2);
          if (run.Column(r, c, j) & (1 << bit)) dots.emplace(y + down, x);
          if (run.Column(r, c + 1, j) & (1 << bit)) dots.emplace(y + 15 * second_pin + down, x);
        }
      }
    }
  }
  return dots;
}

TEST(SidewaysPrint, CompressedModesPairColumns) {
  struct Case {
    int mode, spacing, L;
  } cases[] = {{2, 24, 5}, {2, 24, 6}, {3, 24, 5}, {3, 0, 4}, {2, 255, 3}};
  for (const Case& c : cases) {
    SidewaysRun run(8, c.L);
    run.options.SidewaysLineSpacing = c.spacing;
    run.m.keyboard.PushKeys(std::to_string(c.mode) + "{Enter}");  // no strike question
    const Printout out = preview::Interpret(run.Run(66));
    ASSERT_EQ(out.pages.size(), 1u);
    const int pairs = (c.L + 1) / 2;
    ASSERT_EQ(out.lines.size(), static_cast<std::size_t>(2 * pairs)) << c.mode << c.L;
    // Mode 3 with spacing 24 gives 1/216 + 23/216 inch a pair; spacing 0 sends 0, not -1.
    if (c.mode == 3) {
      EXPECT_EQ(out.lines[2].y, c.spacing == 24 ? 120 : 5);
    }
    EXPECT_EQ(DotsOf(out.pages[0]), HalfLineDots(run, c.mode, 66 - 10 - 4))
        << "mode " << c.mode << " L " << c.L;
  }
}

TEST(SidewaysPrint, TwentyFourPinLinesOfThreeColumns) {
  for (const char* strike : {"1", "2"}) {
    SidewaysRun run(5, 10);
    run.m.keyboard.PushKeys(std::string("4{Enter}") + strike + "{Enter}");
    preview::PaperSettings paper;
    paper.kind = preview::PrinterKind::kTwentyFourPin;
    const Printout out = preview::Interpret(run.Run(66), paper);
    ASSERT_EQ(out.pages.size(), 1u);
    const std::size_t strikes = strike[0] == '2' ? 2 : 1;
    ASSERT_EQ(out.lines.size(), 4 * strikes);  // columns 1-3, 4-6, 7-9, 10-12
    std::set<std::pair<std::int64_t, std::int64_t>> expected;
    const int pad = 66 - 7 - 4;
    for (int c = 1; c <= 10; c += 3) {
      const std::int64_t y = (c - 1) / 3 * 6 * (24 + 5);
      for (std::size_t s = 0; s < strikes; ++s) {
        const preview::GraphicsLine& line = out.lines[(c - 1) / 3 * strikes + s];
        EXPECT_EQ(line.pins, 24);
        EXPECT_EQ(line.mode, 33);
        EXPECT_EQ(line.y, y);
        EXPECT_EQ(line.x, pad * 72);
      }
      for (int r = 1; r <= 7; ++r) {
        for (int j = 1; j <= 14; ++j) {
          for (int t = 0; t < 3; ++t) {
            const unsigned char byte = run.Column(r, c + t, j);
            for (int k = 0; k < 8; ++k) {
              if (byte & (0x80 >> k)) {
                expected.emplace(y + 6 * (8 * t + k), pad * 72 + (14 * (r - 1) + j - 1) * 6);
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(DotsOf(out.pages[0]), expected) << strike;
  }
}

TEST(SidewaysPrint, DoubleStrikeStrikesEveryLineTwice) {
  SidewaysRun run(4, 3);
  run.m.keyboard.PushKeys("1{Enter}2{Enter}");
  const Printout out = preview::Interpret(run.Run(66));
  ASSERT_EQ(out.lines.size(), 6u);
  for (std::size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(out.lines[i].y, out.lines[i + 1].y);
    EXPECT_EQ(out.lines[i].x, out.lines[i + 1].x);
    EXPECT_EQ(out.lines[i].columns, out.lines[i + 1].columns);
  }
  EXPECT_EQ(DotsOf(out.pages[0]), ModeOneDots(run, 1, 6, 56, 6));
}

TEST(SidewaysPrint, BoxLinesRunOnAcrossTheGapsWithTheShippedLetters) {
  SidewaysRun run(9, 3);
  run.letters = setup::LetterFileBytes();
  // Column 2 holds a vertical line in rows 3-9 (and the letters beside it), row 1 a blank.
  run.m.keyboard.PushKeys("1{Enter}{Enter}");
  const Printout out = preview::Interpret(run.Run(66));
  ASSERT_EQ(out.pages.size(), 1u);
  const preview::Page& page = out.pages[0];
  const int pad = 66 - 11 - 4;
  // The stroke's pin: the one set in the vertical line's glyph.
  const auto stroke = static_cast<unsigned char>(run.letters[11 * GlyphOf(179)]);
  ASSERT_EQ(stroke & (stroke - 1), 0) << "one pin";
  int pin = 0;
  while ((0x80 >> pin) != stroke) ++pin;
  const std::int64_t y = 120 + 15 * pin;  // chart column 2
  for (int x = pad * 72 + 14 * 2 * 6; x < pad * 72 + 14 * 9 * 6; x += 6) {
    EXPECT_TRUE(page.HasDot(x, y)) << "gap at " << x;
  }
  // After an ordinary letter (column 1, row 3) the gap stays empty on every pin.
  for (int k = 0; k < 8; ++k) {
    for (int j = 12; j <= 14; ++j) {
      EXPECT_FALSE(page.HasDot(pad * 72 + (14 * 2 + j - 1) * 6, 15 * k));
    }
  }
  EXPECT_EQ(DotsOf(page), ModeOneDots(run, 1, 11, pad, 6));
}

TEST(SidewaysPrint, PauseAndResumeBetweenLines) {
  SidewaysRun run(4, 8);
  run.m.keyboard.PushKeys("1{Enter}{Enter}");
  for (int i = 0; i < 3; ++i) run.m.keyboard.PushMouse({});  // nothing waiting at columns 1-3
  run.m.keyboard.PushKeys("p");
  run.m.keyboard.PushCheck([&run] {
    const int row = run.m.screen.Row();
    EXPECT_EQ(run.m.screen.RowText(row).substr(0, 34), "Paused - press any key to resume  ");
    // Columns 1-3 went out, column 4 waits.
    EXPECT_EQ(preview::Interpret(run.m.printers.bytes[1]).lines.size(), 3u);
  });
  run.m.keyboard.PushKeys("x");
  run.m.keyboard.PushCheck([&run] {
    EXPECT_EQ(run.m.screen.Snapshot().find("Paused"), std::string::npos) << run.m.screen.Snapshot();
  });
  run.m.keyboard.PushMouse({});
  const Printout out = preview::Interpret(run.Run(66));
  EXPECT_EQ(out.lines.size(), 8u);
  EXPECT_EQ(DotsOf(out.pages[0]), ModeOneDots(run, 1, 6, 56, 6));
}

TEST(SidewaysPrint, EscCancelsBetweenLines) {
  SidewaysRun run(4, 8);
  run.m.keyboard.PushKeys("1{Enter}{Enter}");
  for (int i = 0; i < 3; ++i) run.m.keyboard.PushMouse({});
  run.m.keyboard.PushKeys("{Esc}");
  const std::string bytes = run.Run(66);
  const Printout out = preview::Interpret(bytes);
  ASSERT_EQ(out.lines.size(), 3u);
  for (const auto& line : out.lines) EXPECT_FALSE(line.cut_short);
  // The last line of text printed, after the three graphics lines.
  std::string text;
  const auto& marks = out.pages[0].text;
  ASSERT_FALSE(marks.empty());
  for (const preview::TextMark& t : marks) {
    if (t.y == marks.back().y) text += static_cast<char>(t.byte);
  }
  EXPECT_EQ(text, "PRINTOUT CANCELLED");
  EXPECT_GT(marks.back().y, out.lines.back().y);
  // No form feed and no line-spacing reset after it.
  const std::string tail = "\r\n\r\nPRINTOUT CANCELLED\r\n";
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

TEST(SidewaysPrint, NothingIsSentWhenTheUserQuitsOrLettersAreMissing) {
  for (const char* keys : {"{Esc}", "1{Enter}{Esc}", "1{Enter}{Enter}{Esc}"}) {
    SidewaysRun run(70, 5);
    run.m.keyboard.PushKeys(keys);
    EXPECT_EQ(run.Run(66), "") << keys;
  }
  SidewaysRun run(5, 5);
  run.letters.resize(1599);
  EXPECT_EQ(run.Run(66), "");
  EXPECT_EQ(run.chart.R, 5);
}

}  // namespace
}  // namespace zt::chart
