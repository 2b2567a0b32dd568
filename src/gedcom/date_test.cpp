// The date normaliser: every GEDCOM date form to a text whose last four characters are the year.
#include "gedcom/date.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace zt::gedcom {
namespace {

// The year as the chart reads it: the last four characters of the trimmed text.
int ChartYear(const std::string& text) {
  // The trimmed copy is kept in a named string because the view taken from it in the next
  // statement points into its characters.
  std::string t = TrimRight(text);
  // A text of four characters or fewer is read whole, as size() - 4 is unsigned and would wrap for
  // a shorter one: "850" gives 850 and "-44" gives -44, while "5 TSH 5610=1849" gives 1849.
  return WholeNumber(t.size() > 4 ? std::string_view(t).substr(t.size() - 4) : t);
}

TEST(Date, EveryFormGivesItsYearInTheLastFourCharacters) {
  struct Case {
    const char* gedcom;
    const char* text;
    // For a closed range this is the later year, which stands last in the text: "bet 1840-1850"
    // reads as 1850.
    int year;
    // Rewriting alone does not set this: "BET 12 JAN 1840 AND 5 MAY 1850" loses its days and
    // months and stays false, while "ABOUT 1850" is true.
    bool repaired;
  } cases[] = {
      {"12 MAR 1850", "12 MAR 1850", 1850, false},
      {"MAR 1850", "MAR 1850", 1850, false},
      {"1850", "1850", 1850, false},
      {"12 mar 1850", "12 MAR 1850", 1850, false},
      {"ABT 1850", "abt 1850", 1850, false},
      {"abt 12 MAR 1850", "abt 12 MAR 1850", 1850, false},
      {"CAL 1850", "cal 1850", 1850, false},
      {"EST 1850", "est 1850", 1850, false},
      {"BEF 3 JUN 1850", "bef 3 JUN 1850", 1850, false},
      {"AFT 1850", "aft 1850", 1850, false},
      {"BET 1840 AND 1850", "bet 1840-1850", 1850, false},
      {"BET 12 JAN 1840 AND 5 MAY 1850", "bet 1840-1850", 1850, false},
      {"BET 1850 AND 1850", "bet 1850", 1850, false},
      {"FROM 1840 TO 1850", "from 1840-1850", 1850, false},
      {"FROM 1840", "from 1840", 1840, false},
      {"TO 1850", "to 1850", 1850, false},
      {"INT 1850 (from his age at death)", "int 1850", 1850, false},
      {"12 FEB 1750/51", "12 FEB 1751", 1751, true},  // 1750/1751 does not fit with the day
      {"FEB 1750/51", "FEB 1750/1751", 1751, false},
      {"1699/00", "1699/1700", 1700, false},
      {"44 B.C.", "-44", -44, false},
      {"15 MAR 44 BCE", "15 MAR -44", -44, false},
      {"@#DJULIAN@ 12 MAR 1750", "12 MAR 1750", 1750, false},
      {"JULIAN 12 MAR 1750", "12 MAR 1750", 1750, false},
      {"@#DGREGORIAN@ 1 JAN 1900", "1 JAN 1900", 1900, false},
      {"@#DHEBREW@ 5 TSH 5610", "5 TSH 5610=1849", 1849, false},
      {"@#DHEBREW@ NSN 5610", "NSN 5610=1850", 1850, false},
      {"@#DFRENCH R@ 1 VEND 10", "1 VEND 10=1801", 1801, false},
      {"ABT @#DFRENCH R@ 12 GERM 7", "abt GERM 7=1799", 1799, true},
      {"850", "850", 850, false},
      {"ABOUT 1850", "abt 1850", 1850, true},
      {"c. 1850", "abt 1850", 1850, true},
      {"1850?", "abt 1850", 1850, true},
      {"12/03/1850", "1850", 1850, true},
      {"1850-03-12", "1850", 1850, true},
      {"March 12, 1850", "12 MAR 1850", 1850, true},
      {"Between 1840 and 1850", "bet 1840-1850", 1850, true},
  };
  for (const auto& c : cases) {
    NormalisedDate d = NormaliseDate(c.gedcom);
    EXPECT_EQ(d.text, c.text) << c.gedcom;
    // The row's text is already compared above, so this holds the table's own expectations to
    // kDateWidth.
    EXPECT_LE(d.text.size(), kDateWidth) << c.gedcom;
    EXPECT_EQ(ChartYear(d.text), c.year) << c.gedcom;
    EXPECT_EQ(d.repaired, c.repaired) << c.gedcom << " " << d.note;
  }
}

TEST(Date, NoYearGivesBlank) {
  // A year-like number is not enough: 1850 under a calendar that is not converted gives blank.
  // "-1200" needs five characters, so its last four would read as the year 1200 after Christ.
  for (const char* g : {"(in the spring)", "12 MAR", "MAR", "ABT", "@#DROMAN@ 12 1850",
                        "@#DUNKNOWN@ 1850", "unknown", "1200 B.C."}) {
    NormalisedDate d = NormaliseDate(g);
    EXPECT_EQ(d.text, "") << g;
    EXPECT_TRUE(d.repaired) << g;
    EXPECT_FALSE(d.note.empty()) << g;
  }
  EXPECT_EQ(NormaliseDate("").text, "");
  // Spaces alone hold no date that could be lost, so unlike "unknown" they do not count as
  // repaired.
  EXPECT_FALSE(NormaliseDate("   ").repaired);
}

}  // namespace
}  // namespace zt::gedcom
