// The screen painter and the accented-character chart: description streams, colour slots,
// the drop shadow, and the chart as the field editor shows it over a screen full of text.
#include "toolkit/painter.h"

#include <gtest/gtest.h>

#include "platform/testing/test_platform.h"
#include "toolkit/alt_keys.h"
#include "toolkit/character_chart.h"

namespace zt {
namespace {

using platform::Screen;

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A description of flag 0 with both streams copied as they are.
std::string CopiedBox(int width, int height, char ch, unsigned char attr) {
  int n = width * height;
  std::string d = Bytes({0, 0, width, height, 0});
  d += Bytes({0, n & 0xFF, n >> 8}) + std::string(static_cast<std::size_t>(n), ch);
  d += Bytes({0, n & 0xFF, n >> 8}) +
       std::string(static_cast<std::size_t>(n), static_cast<char>(attr));
  return d;
}

// Every cell a letter of its own in attribute 0x1E, so that a change shows.
void FillScreen(Screen& screen) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      screen.Put(r, c, platform::Cell{static_cast<unsigned char>('A' + (r + c) % 26), 0x1E});
}

std::string Cells(const Screen& screen, int row, int col, int n) {
  return screen.RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(n));
}

TEST(Painter, StreamMethodsExpandToTheSameCells) {
  // Six cells "aaab.." in each method; the attributes copied.
  std::string attrs = Bytes({0, 6, 0, 1, 2, 3, 4, 5, 6});
  struct Case {
    const char* name;
    std::string chars;
  };
  for (const Case& c : {
           Case{"copy", Bytes({0, 6, 0}) + "aaab.."},
           Case{"high-bit runs", Bytes({1, 5, 0, 128 + 'a', 3, 'b', 128 + '.', 2})},
           Case{"byte marker", Bytes({2, 9, 0, '#', 0, '#', 3, 'a', 'b', '#', 2, '.'})},
           // A word marker: its low byte alone stands for itself.
           Case{"word marker",
                Bytes({2, 12, 0, 0xFF, 0x01, 0xFF, 0x01, 3, 'a', 'b', 0xFF, 0x01, 1, '.', 0xFF})},
       }) {
    Screen screen;
    Painter painter(screen);
    std::string want = c.name == std::string("word marker") ? "aaab.\xFF" : "aaab..";
    ASSERT_TRUE(painter.PaintScreen(3, 4, Bytes({0, 0, 3, 2, 0}) + c.chars + attrs)) << c.name;
    EXPECT_EQ(Cells(screen, 3, 4, 3) + Cells(screen, 4, 4, 3), want) << c.name;
    EXPECT_EQ(screen.At(4, 6).attr, 6) << c.name;
  }
}

TEST(Painter, DescriptionThatDoesNotHoldItsCellsIsNotDrawn) {
  for (const std::string& d : {
           Bytes({1, 1, 2, 2}),                                  // header cut off
           Bytes({1, 1, 2, 2, 5, 1, 2, 3}),                      // table cut off
           Bytes({1, 1, 2, 2, 0, 0, 9, 0, 'a', 'b', 'c', 'd'}),  // count past the end
           Bytes({1, 1, 2, 2, 0, 0, 3, 0, 'a', 'b', 'c', 0, 4, 0, 7, 7, 7, 7}),  // 3 of 4 cells
           Bytes({1, 1, 2, 2, 0, 1, 1, 0, 130, 0, 4, 0, 7, 7, 7, 7}),  // run without its count
       }) {
    Screen screen;
    FillScreen(screen);
    platform::ScreenImage before, after;
    screen.SaveImage(before);
    Painter painter(screen);
    EXPECT_FALSE(painter.PaintScreen(0, 0, d));
    screen.SaveImage(after);
    EXPECT_EQ(before, after);
  }
}

TEST(Painter, FlagZeroKeepsItsAttributesWhateverTheColourSwitch) {
  for (bool program_colours : {false, true}) {
    Screen screen;
    Painter painter(screen);
    ColourSlots slots;
    slots.fill(0x4F);
    painter.SetPainterColours(slots);
    painter.UseProgramColours(program_colours);
    ASSERT_TRUE(painter.PaintScreen(2, 2, CopiedBox(3, 1, 'x', 3)));
    EXPECT_EQ(screen.At(2, 2).attr, 3);
    EXPECT_EQ(screen.At(2, 4).attr, 3);
  }
}

TEST(Painter, SlotsComeFromTheProgramTableWhenSwitchedOn) {
  const std::string& chart = CharacterChartDescription();
  for (bool program_colours : {false, true}) {
    Screen screen;
    Painter painter(screen);
    ColourSlots slots{};
    slots[2] = 0x4E;  // slot 3
    painter.SetPainterColours(slots);
    painter.UseProgramColours(program_colours);
    ASSERT_TRUE(painter.PaintScreen(0, 0, chart));
    EXPECT_EQ(screen.At(1, 3).attr, program_colours ? 0x4E : 0x70);
    EXPECT_EQ(screen.At(16, 31).attr, program_colours ? 0x4E : 0x70);
  }
}

TEST(Painter, ShadowOnlyWhereItFitsOnTheScreen) {
  struct Case {
    int row, col, width, height;
    bool shadow;
  };
  for (Case c : {Case{24, 10, 5, 2, false},   // bottom on the last row
                 Case{23, 10, 5, 2, true},    // shadow on the last row
                 Case{5, 75, 5, 2, false},    // right edge at 79
                 Case{5, 74, 5, 2, true}}) {  // right edge at 78: shadow in 79-80
    Screen screen;
    FillScreen(screen);
    Painter painter(screen);
    painter.ShadowOn(0, 8);
    ASSERT_TRUE(painter.PaintScreen(c.row, c.col, CopiedBox(c.width, c.height, '#', 0x70)));
    int right = c.col + c.width - 1, bottom = c.row + c.height - 1;
    EXPECT_EQ(painter.LastBox().bottom, bottom);
    EXPECT_EQ(painter.LastBox().right, right);
    if (right + 1 <= 80) {
      EXPECT_EQ(screen.At(c.row + 1, right + 1).attr == 8, c.shadow) << c.row << "," << c.col;
    }
    if (bottom + 1 <= 25) {
      EXPECT_EQ(screen.At(bottom + 1, c.col + 2).attr == 8, c.shadow) << c.row << "," << c.col;
    }
    // The shadow of character 0 leaves the characters alone.
    EXPECT_NE(screen.At(c.row + 1, std::min(right + 1, 80)).ch, 0);
  }
}

TEST(Painter, ShadowWithACharacterWritesIt) {
  Screen screen;
  FillScreen(screen);
  Painter painter(screen);
  painter.ShadowOn(177, 0x07);
  ASSERT_TRUE(painter.PaintScreen(2, 2, CopiedBox(4, 3, '#', 0x70)));
  painter.ShadowOff();
  EXPECT_EQ(screen.At(3, 6), (platform::Cell{177, 0x07}));
  EXPECT_EQ(screen.At(5, 7), (platform::Cell{177, 0x07}));
  EXPECT_EQ(screen.At(2, 6).attr, 0x1E);  // not beside the first row
  EXPECT_EQ(screen.At(5, 3).attr, 0x1E);  // nor under the first two columns
  ASSERT_TRUE(painter.PaintScreen(10, 10, CopiedBox(4, 3, '#', 0x70)));
  EXPECT_EQ(screen.At(11, 14).attr, 0x1E);  // switched off
}

TEST(Painter, SaveAndRestoreTheFirstBytesOfTheImage) {
  Screen screen;
  FillScreen(screen);
  Painter painter(screen);
  std::array<unsigned char, 4000> whole{};
  painter.SaveScreen(whole);
  EXPECT_EQ(whole[0], screen.At(1, 1).ch);
  EXPECT_EQ(whole[3999], 0x1E);
  screen.Clear();
  std::array<unsigned char, 4> first{'x', 0x07, 'y', 0x07};
  painter.RestoreScreen(first);
  EXPECT_EQ(Cells(screen, 1, 1, 3), "xy ");
  painter.RestoreScreen(whole);
  platform::ScreenImage image;
  screen.SaveImage(image);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), whole.begin()));
}

TEST(CharacterChart, DescriptionLayout) {
  const std::string& d = CharacterChartDescription();
  EXPECT_EQ(d.substr(0, 5), Bytes({1, 3, 29, 16, 20}));
  EXPECT_EQ(d.substr(5, 20), Bytes({0x14, 0x41, 0x70, 0x07, 0x16, 0x61, 0x08, 0x31, 0x17, 0x13,
                                    0x70, 0x71, 0x74, 0x76, 0x7B, 0x7E, 0x60, 0x61, 0x6E, 0x6F}));
  // Characters: method 2, 386 bytes with the marker 0 first.
  EXPECT_EQ(d.substr(25, 5), Bytes({2, 386 & 0xFF, 386 >> 8, 0, 0}));
  // Attributes: two runs of slot 3.
  EXPECT_EQ(d.substr(25 + 3 + 386), Bytes({1, 4, 0, 131, 255, 131, 209}));
}

// The chart's rows as they must read: box lines, three columns of entries, the caption.
std::string ChartRow(int k) {
  if (k == 1) return "\xDA" + std::string(27, '\xC4') + "\xBF";
  if (k == 16)
    return "\xC0"
           "Hold Alt, type on numberpad"
           "\xD9";
  auto entry = [](int code) {
    return std::string(1, static_cast<char>(code)) + " " + std::to_string(code);
  };
  return "\xB3 " + entry(125 + k) + "     " + entry(139 + k) + "     " + entry(153 + k) + " \xB3";
}

TEST(CharacterChart, PaintsTheCodesAt127To168) {
  EXPECT_EQ(ChartRow(2), "\xB3 \x7F 127     \x8D 141     \x9B 155 \xB3");
  EXPECT_EQ(ChartRow(15), "\xB3 \x8C 140     \x9A 154     \xA8 168 \xB3");
  Screen screen;
  Painter painter(screen);
  ASSERT_TRUE(painter.PaintScreen(0, 0, CharacterChartDescription()));
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(Cells(screen, k, 3, 29), ChartRow(k)) << "row " << k;
  EXPECT_EQ(Cells(screen, 17, 3, 29), std::string(29, ' '));
}

// The chart through the field editor: Alt+F2 over a screen full of letters.
struct ChartFixture {
  platform::TestPlatform machine;
  Options options;
  CursorShapes cursor;
  Painter painter{machine.screen};
  FieldToolkit toolkit{machine.platform().dos, machine.screen, machine.keyboard, painter};
  FieldEditor editor{machine.screen, machine.keyboard, machine.mouse, options,
                     cursor,         toolkit,          false};
  ChartFixture() {
    toolkit.Macros.LoadAltKeys();
    FillScreen(machine.screen);
  }
};

TEST(CharacterChart, DrawnAwayFromTheCursorWithItsShadow) {
  struct Case {
    int field_col, chart_col;
  };
  for (Case c : {Case{41, 5}, Case{40, 47}, Case{30, 47}, Case{60, 5}}) {
    ChartFixture f;
    Screen& screen = f.machine.screen;
    platform::ScreenImage before;
    bool checked = false;
    // The screen as the chart finds it, the field drawn.
    f.machine.keyboard.PushCheck([&] { screen.SaveImage(before); });
    f.machine.keyboard.PushKeys("{AltF2}");
    f.machine.keyboard.PushCheck([&] {
      int left = c.chart_col, right = c.chart_col + 28;
      for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(Cells(screen, k, left, 29), ChartRow(k)) << "row " << k;
        for (int col = left; col <= right; ++col) EXPECT_EQ(screen.At(k, col).attr, 0x70);
      }
      for (int row = 1; row <= 17; ++row) {
        for (int col = 1; col <= 80; ++col) {
          bool box = row <= 16 && col >= left && col <= right;
          bool shadow = (row >= 2 && row <= 16 && (col == right + 1 || col == right + 2)) ||
                        (row == 17 && col >= left + 2 && col <= right + 2);
          if (box) continue;
          // Shadow cells keep their letter and turn dark grey; the rest stays as it was.
          EXPECT_EQ(screen.At(row, col).ch,
                    before[static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2)]);
          EXPECT_EQ(screen.At(row, col).attr, shadow ? 8 : 0x1E) << row << "," << col;
        }
      }
      checked = true;
    });
    // Enter only closes the chart; the screen comes back whole.
    f.machine.keyboard.PushKeys("{Enter}");
    f.machine.keyboard.PushCheck([&] {
      platform::ScreenImage now;
      screen.SaveImage(now);
      EXPECT_EQ(now, before);
    });
    f.machine.keyboard.PushKeys("{Enter}");
    f.editor.EditRow = 20;
    f.editor.EditCol = c.field_col;
    f.editor.EditText = "abc";
    f.editor.EditField();
    EXPECT_TRUE(checked);
    EXPECT_EQ(f.editor.EditText, "abc");
    EXPECT_TRUE(f.machine.keyboard.Exhausted());
  }
}

TEST(CharacterChart, AltCodeTypedWhileShownClosesTheChart) {
  ChartFixture f;
  Screen& screen = f.machine.screen;
  platform::ScreenImage under;
  f.machine.keyboard.PushCheck([&] { screen.SaveImage(under); });
  f.machine.keyboard.PushKeys("{AltF2}");
  f.machine.keyboard.PushCheck([&] { EXPECT_EQ(Cells(screen, 16, 5, 29), ChartRow(16)); });
  f.machine.keyboard.PushKeys("{#130}");
  f.machine.keyboard.PushCheck([&] {
    platform::ScreenImage now;
    screen.SaveImage(now);
    // Everything but the field itself is as it was before the chart.
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (i / 160 == 19) continue;
      ASSERT_EQ(now[i], under[i]) << "byte " << i;
    }
    EXPECT_EQ(screen.At(20, 50).ch, 130);
  });
  f.machine.keyboard.PushKeys("{Enter}");
  f.editor.Edit(20, 50, "ab");
  EXPECT_EQ(f.editor.EditText,
            "\x82"
            "b");
  EXPECT_TRUE(f.machine.keyboard.Exhausted());
}

}  // namespace
}  // namespace zt
