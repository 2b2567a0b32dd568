// Folded letters: the forms of a text, the case variants of its accented letters, and the
// edit distance of the closest names.
#include "database/name_fold.h"

#include <gtest/gtest.h>

namespace zt::database {
namespace {

using Forms = std::vector<std::string>;

TEST(NameFold, EachTextFoldsToItsForms) {
  const struct {
    const char* text;  // CP437
    std::size_t width;
    Forms forms;
  } cases[] = {
      {"M\x81ller", 10, {"MUELLER", "MULLER"}},
      {"M\x9ALLER", 5, {"MUELL", "MULLE"}},
      {"Mueller", 10, {"MUELLER"}},
      {"\x90mile \x82", 10, {"EMILE E"}},
      {"Stra\xE1"
       "e",
       10,
       {"STRASSE"}},
      {"\x91lfric", 10, {"AELFRIC"}},
      {"Ib\xA0\xA4"
       "ez",
       10,
       {"IBANEZ"}},
      {"\xE5\xED", 5, {"\xE4\xE8"}},  // σφ as ΣΦ
      {"O'Brien-2", 20, {"O'BRIEN-2"}},
      // Past the first three umlauts only the plain letter: at most eight forms.
      {"\x84\x94\x81\x84",
       10,
       {"AEOEUA", "AEOEUEA", "AEOUA", "AEOUEA", "AOEUA", "AOEUEA", "AOUA", "AOUEA"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldedForms(c.text, c.width), c.forms) << c.text;
  EXPECT_EQ(PlainFold("J\x81rgen"), "JURGEN");
  EXPECT_TRUE(FoldAlike("M\x81ller", "MUELLER", 5));
  EXPECT_TRUE(FoldAlike("M\x81ller", "muller", 40));
  EXPECT_FALSE(FoldAlike("Mueller", "Muller", 40));
}

TEST(NameFold, AccentedLettersVaryInCaseTheTextAsItIsFirst) {
  EXPECT_EQ(AccentedCaseVariants("M\x81LLE"), (Forms{"M\x81LLE", "M\x9ALLE"}));
  EXPECT_EQ(AccentedCaseVariants("\x82mile \x94"),
            (Forms{"\x82mile \x94", "\x90mile \x94", "\x82mile \x99", "\x90mile \x99"}));
  EXPECT_EQ(AccentedCaseVariants("SMITH"), Forms{"SMITH"});
  EXPECT_EQ(AccentedCaseVariants("\x88\x88"), Forms{"\x88\x88"});  // ê has no capital in CP437
  EXPECT_EQ(AccentedCaseVariants("\x81\x81\x81\x81\x81").size(), 16u);
}

TEST(NameFold, EditDistanceCountsASwapOfNeighboursAsOne) {
  EXPECT_EQ(EditDistance("SMITH", "SMITH"), 0u);
  EXPECT_EQ(EditDistance("SMYTH", "SMITH"), 1u);
  EXPECT_EQ(EditDistance("SMYHT", "SMITH"), 2u);
  EXPECT_EQ(EditDistance("SMIHT", "SMITH"), 1u);
  EXPECT_EQ(EditDistance("", "ABC"), 3u);
  EXPECT_EQ(EditDistance("JAN", "JURG"), 3u);
}

}  // namespace
}  // namespace zt::database
