// Reading the options file and the colour rules.
#include "toolkit/options.h"

#include <gtest/gtest.h>

#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"

namespace zt {
namespace {

// A 1980-byte options image of blank short lines, with values put in by record.
class OptionsImage {
 public:
  // The member initialiser has already made image_ 1980 bytes long when this body runs. Each line
  // holds "000" at offset 6, so a short option that a test does not set reads as 0.
  OptionsImage() {
    for (int r = 0; r < 180; ++r)
      image_.replace(static_cast<std::size_t>(r) * 11, 11, "00000 000\r\n");
  }
  OptionsImage& Short(int record, std::string_view value3) {
    // Three bytes replace three, so later records stay at their offsets.
    image_.replace(static_cast<std::size_t>(record - 1) * 11 + 6, 3, FitTo(value3, 3));
    return *this;
  }
  OptionsImage& Medium(int record, std::string_view text11) {
    // Medium record 28 starts at byte 594, so its text overwrites the value of short record 55,
    // which LoadOptions does not read.
    image_.replace(static_cast<std::size_t>(record - 1) * 22 + 6, 11, FitTo(text11, 11));
    return *this;
  }
  OptionsImage& Long(int record, std::string_view text42) {
    // Long record 13 puts its text at bytes 798 to 839, over the values of short records 73 to 76;
    // LoadOptions reads none of those as numbers.
    image_.replace(static_cast<std::size_t>(record - 1) * 66 + 6, 42, FitTo(text42, 42));
    return *this;
  }
  // The reference lives only as long as the image. A temporary OptionsImage may be passed straight
  // to WriteFile, since it lasts until the end of that full expression.
  const std::string& bytes() const { return image_; }

 private:
  static std::string FitTo(std::string_view s, std::size_t n) {
    std::string out(s);
    // This both pads a short value with blanks on the right and cuts a long one, which keeps the
    // image at its fixed size.
    out.resize(n, ' ');
    return out;
  }
  std::string image_ = std::string(1980, ' ');
};

TEST(OptionValue, ReadsSignedNumbersWithBlanks) {
  // Blanks may stand before, between or after the digits and after the sign, so "1 2" is 12 and "-
  // 3" is -3. Reading stops at another character, so "+5x" is 5.
  struct {
    const char* field;
    int want;
  } cases[] = {{"  7", 7}, {"-1 ", -1}, {" 12", 12}, {"1 2", 12},
               {"abc", 0}, {"   ", 0},  {"+5x", 5},  {"- 3", -3}};
  for (auto& c : cases) EXPECT_EQ(OptionValue(c.field), c.want) << '"' << c.field << '"';
}

TEST(LoadOptions, ReadsEveryViewAndRewordsTheHelpKey) {
  platform::TestPlatform machine;
  OptionsImage image;
  // Records 13 and 19 are the two ends of one printer block, so a slip in its start or length
  // shows.
  image.Short(1, " 14")
      .Short(2, "  1")
      .Short(3, "  7")
      .Short(6, " 15")
      .Short(13, " 27")
      .Short(19, " 64")
      .Short(34, " 24")
      .Short(40, "  2")
      .Short(41, "196")
      .Short(44, "195")
      .Short(47, "  2")
      .Short(51, "  2")
      .Short(53, "  0")
      .Short(103, " {")
      .Short(104, "   ")
      .Short(130, "  1")
      .Short(132, "  0")
      .Short(133, "  1")
      .Short(134, "  1")
      .Short(180, " B ")
      .Medium(28, " Christened")
      .Long(13, "c:\\zt");
  machine.WriteFile("ZTOPTION.DT5", image.bytes());
  // A replacement of the wrong length would shift later records, so the size is checked before
  // anything is loaded.
  ASSERT_EQ(image.bytes().size(), 1980u);
  WordTable words({"Press F1 for help", "F1 F1 at start", "a F1 b F1 c", "no key here"});
  Options o;
  ASSERT_TRUE(LoadOptions(machine.platform().dos, "ZTOPTION.DT5", words, o));
  EXPECT_EQ(o.HighlightColour, 14);
  EXPECT_EQ(o.BackColour, 1);
  EXPECT_EQ(o.EditInkColour, 1);
  EXPECT_EQ(o.TextColour, 7);
  EXPECT_EQ(o.PrinterSequence2[0], 15);
  EXPECT_EQ(o.PrinterSequence1[0], 27);
  // Index 6 comes from record 13 + 6 = 19.
  EXPECT_EQ(o.PrinterSequence1[6], 64);
  EXPECT_EQ(o.SidewaysLineSpacing, 24);
  EXPECT_EQ(o.LineEnd, "\r");
  EXPECT_EQ(o.LifeLineChar, 196);
  EXPECT_EQ(o.BirthMarkChar, 195);
  EXPECT_EQ(o.PrinterPort, 2);
  EXPECT_EQ(o.DefaultOutput, 2);
  EXPECT_EQ(o.RequireEnter, 0);
  EXPECT_EQ(o.SurnameOpen, "{ ");  // leading blank dropped, trailing kept
  EXPECT_EQ(o.SurnameClose, "]");  // a blank mark falls back
  EXPECT_EQ(o.ExactNameFirst, 1);
  EXPECT_EQ(o.EscapeQuits, 0);
  EXPECT_EQ(o.HelpKeyF10, 1);
  EXPECT_EQ(o.ReferenceRightAligned, 1);
  EXPECT_EQ(o.OutputDestination, "B");
  EXPECT_EQ(o.SecondDateLabel, " Christen");
  // Five characters of path and 37 blanks make up the 42 of the field, which is stored untrimmed.
  EXPECT_EQ(o.DataPathSetting, "c:\\zt" + std::string(37, ' '));
  // Only the first " F1 " of a word changes, and no word changes its length.
  EXPECT_EQ(words.Word(1), "Press F10for help");
  EXPECT_EQ(words.Word(2), "F1 F10at start");  // a word-initial F1 has no blank before it
  // The search runs once for each word, so the second key name stays.
  EXPECT_EQ(words.Word(3), "a F10b F1 c");
  EXPECT_EQ(words.Word(4), "no key here");
}

TEST(LoadOptions, LineEndChoices) {
  struct {
    const char* value;
    // Both 0 and 9 take the default branch, one below and one above the listed choices.
    std::string want;
  } cases[] = {{"  1", "\n\r"}, {"  2", "\r"}, {"  3", "\n"}, {"  0", "\r\n"}, {"  9", "\r\n"}};
  for (auto& c : cases) {
    platform::TestPlatform machine;
    machine.WriteFile("ZTOPTION.DT5", OptionsImage().Short(40, c.value).bytes());
    // An empty table is enough here: record 133 reads as 0, so the rewording loop is not entered.
    WordTable words;
    Options o;
    ASSERT_TRUE(LoadOptions(machine.platform().dos, "ZTOPTION.DT5", words, o));
    EXPECT_EQ(o.LineEnd, c.want) << c.value;
  }
}

TEST(LoadOptions, OtherHelpKeyValuesRewordNothing) {
  platform::TestPlatform machine;
  // Only the value 1 rewords; 2 shows that the test is for equality and not for non-zero.
  machine.WriteFile("ZTOPTION.DT5", OptionsImage().Short(133, "  2").bytes());
  WordTable words({"Press F1 for help"});
  Options o;
  ASSERT_TRUE(LoadOptions(machine.platform().dos, "ZTOPTION.DT5", words, o));
  EXPECT_EQ(words.Word(1), "Press F1 for help");
}

TEST(MakeAttribute, BlinkingInkMovesIntoThePaper) {
  // Ink 20 becomes 4 and paper 1 becomes 9, so the byte is 9 * 16 + 4 = 148.
  EXPECT_EQ(MakeAttribute(20, 1), 148);  // blinking red on blue
  EXPECT_EQ(MakeAttribute(7, 0), 7);
  EXPECT_EQ(MakeAttribute(0, 7), 0x70);
  EXPECT_EQ(MakeAttribute(15, 1), 0x1F);
}

TEST(ColourTable, SlotsFromTheThreeColours) {
  Options o;
  o.HighlightColour = 14;
  // Background 9 is bright, so it stays 9 as ink but becomes 1 as paper.
  o.BackColour = 9;
  o.TextColour = 7;
  ColourSlots t = BuildColourTable(o);
  EXPECT_EQ(t[0], MakeAttribute(14, 1));  // a bright background is used as paper 1
  // Highlight 14 serves as paper 14 - 8 = 6, giving 6 * 16 + 9 = 105.
  EXPECT_EQ(t[1], MakeAttribute(9, 6));
  EXPECT_EQ(t[2], 0x70);
  EXPECT_EQ(t[3], 7);
  EXPECT_EQ(t[4], MakeAttribute(7, 1));
  EXPECT_EQ(t[5], MakeAttribute(9, 7));
  EXPECT_EQ(t[12], MakeAttribute(4, 7));
  // These are slot numbers from 1, hence the subtraction. The six left out, 1, 2, 3, 5, 6 and 13,
  // are the ones BuildColourTable sets itself.
  for (int slot : {4, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20})
    EXPECT_EQ(t[static_cast<std::size_t>(slot - 1)], 7) << slot;
  // A black background switches slot 13 from red to black ink; the table must be built again,
  // since t is a copy made from the earlier options.
  o.BackColour = 0;
  EXPECT_EQ(BuildColourTable(o)[12], 0x70);
}

}  // namespace
}  // namespace zt
