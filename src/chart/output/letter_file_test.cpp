// The letter file: where it is looked for, what the user sees when it is missing or short,
// and which glyph each character prints as.
#include "chart/output/letter_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/test_platform.h"
#include "platform/text.h"

namespace zt::chart {
namespace {

// A letter file of n bytes whose byte k is k mod 251 plus a mark that tells two files apart.
std::string LetterBytes(std::size_t n, unsigned char mark) {
  std::string s(n, '\0');
  // With mark 7, byte 0 is 7 and byte 250 is 257 & 0xff = 1. The pattern repeats after 251 bytes,
  // not after a glyph's 11, so a table shifted by one glyph would not match.
  for (std::size_t k = 0; k < n; ++k) s[k] = static_cast<char>((k % 251 + mark) & 0xff);
  return s;
}

TEST(LetterFile, CurrentFolderFirstThenTheDataFolder) {
  platform::TestPlatform m;
  std::filesystem::create_directory(m.dir() / "data");
  // Only the data folder has the file at first, so this load must fall back to the path made from
  // the folder prefix.
  m.WriteFile("data/SIDEWAYS.DTA", LetterBytes(1628, 1));
  {
    LetterFile letters({m.screen, m.keyboard, m.clock, m.platform().dos}, "DATA\\");
    ASSERT_TRUE(letters.Load());
    EXPECT_EQ(letters.Byte(0, 1), 1);
    // Glyph 147, byte 11 is index 11 * 147 + 11 - 1 = 1627, the last of the table; 1627 % 251 is
    // 121, so 122 is expected.
    EXPECT_EQ(letters.Byte(147, 11), (1627 % 251 + 1) & 0xff);
    EXPECT_EQ(m.screen.RowText(2).substr(0, 42), "One moment . . . reading file SIDEWAYS.DTA");
  }
  // Now both folders hold a letter file, and mark 2 shows that the one in the current folder wins.
  // Its lower-case name must be found as well.
  m.WriteFile("sideways.dta", LetterBytes(1628, 2));
  LetterFile letters({m.screen, m.keyboard, m.clock, m.platform().dos}, "DATA\\");
  ASSERT_TRUE(letters.Load());
  EXPECT_EQ(letters.Byte(0, 1), 2);
  EXPECT_EQ(m.screen.Beeps(), 0);
}

TEST(LetterFile, MissingEverywhere) {
  platform::TestPlatform m;
  std::filesystem::create_directory(m.dir() / "data");
  m.keyboard.PushKeys("x{Enter}");
  LetterFile letters({m.screen, m.keyboard, m.clock, m.platform().dos}, "DATA\\");
  EXPECT_FALSE(letters.Load());
  // No keys left over means the question took the x and the Enter; the answer itself does not
  // matter.
  EXPECT_TRUE(m.keyboard.Exhausted());
  EXPECT_EQ(m.screen.RowText(2).substr(0, 42), "One moment . . . reading file SIDEWAYS.DTA");
  EXPECT_EQ(m.screen.RowText(3).substr(0, 19), "Could not find it. ");
  EXPECT_EQ(TrimRight(m.screen.RowText(4)),
            "Put SIDEWAYS.DTA in the default directory or with the DT5 files");
  EXPECT_EQ(m.screen.RowText(5).substr(0, 12), "Push Enter x");
}

TEST(LetterFile, LengthCheck) {
  struct Case {
    std::size_t size;
    bool ok;
  } cases[] = {{1599, false}, {1600, true}, {1627, true}, {1628, true}, {4000, true}, {0, false}};
  for (const Case& c : cases) {
    platform::TestPlatform m;
    m.WriteFile("SIDEWAYS.DTA", LetterBytes(c.size, 7));
    LetterFile letters({m.screen, m.keyboard, m.clock, m.platform().dos}, "");
    EXPECT_EQ(letters.Load(), c.ok) << c.size;
    if (!c.ok) {
      EXPECT_EQ(m.screen.Beeps(), 1);
      EXPECT_EQ(m.screen.RowText(3).substr(0, 13), "invalid file ");
      EXPECT_EQ(m.clock.waits, std::vector<int>{3});
      // A refused file never reaches the table, so there are no contents to compare.
      continue;
    }
    EXPECT_EQ(m.screen.Beeps(), 0);
    EXPECT_TRUE(m.clock.waits.empty());
    // What the file holds up to byte 1628; nothing of a longer file; empty columns after a
    // shorter one.
    const std::string expected = LetterBytes(std::min<std::size_t>(c.size, 1628), 7);
    // With 1600 bytes, indices 1600-1627 must be 0: glyph 145 keeps its first five columns, and
    // glyphs 146 and 147 are empty.
    for (std::size_t k = 0; k < 1628; ++k) {
      const int want = k < expected.size() ? static_cast<unsigned char>(expected[k]) : 0;
      ASSERT_EQ(letters.Table[k], want) << c.size << " byte " << k;
    }
  }
}

TEST(LetterFile, CharacterToGlyph) {
  struct Case {
    int code, glyph;
  } cases[] = {{32, 0},    {33, 1},    {65, 33},   {126, 94},  {127, 95},  {128, 96},  {168, 136},
               {169, 0},   {200, 0},   {7, 0},     {0, 0},     {31, 0},    {196, 137}, {179, 138},
               {192, 139}, {195, 140}, {194, 141}, {218, 142}, {191, 143}, {217, 144}, {197, 145},
               {180, 146}, {193, 147}, {255, 0},   {205, 0},   {186, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphOf(static_cast<unsigned char>(c.code)), c.glyph) << c.code;
    EXPECT_EQ(IsBoxGlyph(c.glyph), c.glyph >= 137) << c.code;
  }
}

}  // namespace
}  // namespace zt::chart
