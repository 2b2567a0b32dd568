// DOS attributes against the colours, bold and blink a terminal is asked for.
#include "platform/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace zt::platform::terminal {
namespace {

TEST(CellStyle, DosColoursSwapRedAndBlue) {
  // DOS: 1 blue, 4 red, 6 brown, 14 yellow; terminals: 4 blue, 1 red, 3 yellow.
  const int kExpected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(TerminalColour(c), kExpected[c]) << "DOS colour " << c;
}

struct AttrCase {
  unsigned char attr;
  ColourDepth depth;
  CellStyle expected;  // pair left out: checked separately
};

TEST(CellStyle, AttributesAtEachDepth) {
  const AttrCase kCases[] = {
      // Light grey on black, the start-up attribute.
      {0x07, ColourDepth::kSixteen, {0, 7, 0, false, false, false}},
      // Yellow (14) on blue: bright ink is its own colour with sixteen colours...
      {0x1E, ColourDepth::kSixteen, {0, 11, 4, false, false, false}},
      // ...and brown drawn bold with eight.
      {0x1E, ColourDepth::kEight, {0, 3, 4, true, false, false}},
      // Blinking white on red.
      {0xCF, ColourDepth::kSixteen, {0, 15, 1, false, true, false}},
      {0xCF, ColourDepth::kEight, {0, 7, 1, true, true, false}},
      // Monochrome: a light paper is reverse video, bright ink bold, blink kept.
      {0x70, ColourDepth::kNone, {0, 7, 0, false, false, true}},
      {0x8F, ColourDepth::kNone, {0, 7, 0, true, true, false}},
  };
  for (const AttrCase& c : kCases) {
    CellStyle got = StyleForAttribute(c.attr, c.depth);
    got.pair = 0;
    EXPECT_EQ(got, c.expected) << "attribute " << int(c.attr) << " depth " << int(c.depth);
  }
}

// Every attribute lands on a pair that is defined with its own ink and paper, and two
// attributes that look different never share a pair.
TEST(CellStyle, PairsCoverEveryAttribute) {
  for (ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight}) {
    auto pairs = PairsToDefine(depth);
    std::map<int, std::pair<int, int>> defined;
    for (const ColourPair& p : pairs) {
      EXPECT_TRUE(defined.emplace(p.pair, std::pair{p.ink, p.paper}).second) << "pair twice";
      EXPECT_GT(p.pair, 0);
      EXPECT_LT(p.pair, PairsNeeded(depth));
    }
    for (int attr = 0; attr < 256; ++attr) {
      CellStyle s = StyleForAttribute(static_cast<unsigned char>(attr), depth);
      std::pair<int, int> colours = {s.ink, s.paper};
      if (s.pair == 0) {
        EXPECT_EQ(colours, (std::pair{7, 0})) << "pair 0 is white on black, attribute " << attr;
      } else {
        ASSERT_TRUE(defined.count(s.pair)) << "attribute " << attr;
        EXPECT_EQ(defined[s.pair], colours) << "attribute " << attr;
      }
    }
  }
  EXPECT_TRUE(PairsToDefine(ColourDepth::kNone).empty());
}

TEST(CellStyle, CursorShapesFromScanLines) {
  EXPECT_EQ(CursorShapeCode(0, 7), 1);    // insert, colour
  EXPECT_EQ(CursorShapeCode(0, 13), 1);   // insert, monochrome
  EXPECT_EQ(CursorShapeCode(6, 7), 3);    // overwrite, colour
  EXPECT_EQ(CursorShapeCode(12, 13), 3);  // overwrite, monochrome
}

TEST(CellStyle, AsciiFallbackIsTheClosestForm) {
  const std::pair<unsigned char, char> kCases[] = {
      {'A', 'A'},  {'~', '~'},  {0, ' '},                               // ASCII stays, 0 is a blank
      {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x9A, 'U'}, {0xA4, 'n'},  // ü é Ä Ü ñ
      {0x9F, 'f'}, {0xE1, 's'}, {0xE0, 'a'},                            // ƒ ß α
      {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},               // ─ ═ │ ║
      {0xDA, '+'}, {0xC3, '+'}, {0xC5, '+'}, {0xBC, '+'},               // ┌ ├ ┼ ╝
      {0xB0, '#'}, {0xDB, '#'}, {0xDF, '#'},                            // ░ █ ▀
      {0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'},               // ► ◄ ↑ ↓
      {0x7F, '?'}, {0x01, '?'}, {0xEC, '?'},                            // ⌂ ☺ ∞
  };
  for (const auto& [cp437, ascii] : kCases)
    EXPECT_EQ(AsciiFallback(cp437), ascii) << "CP437 " << int{cp437};
  // Every byte becomes one printable ASCII character, so the row keeps its width.
  for (int b = 0; b < 256; ++b) {
    const char c = AsciiFallback(static_cast<unsigned char>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << "CP437 " << b;
  }
}

}  // namespace
}  // namespace zt::platform::terminal
