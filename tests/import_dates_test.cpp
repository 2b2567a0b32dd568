// Imported dates against the chart: every date form the import reads, with the text it stores
// and the year the chart reads from that text by its own rule.
#include <gtest/gtest.h>

#include <string>

#include "chart/chart_layout.h"
#include "gedcom/date.h"
#include "platform/text.h"

namespace zt {
namespace {

int ChartYear(const std::string& stored) {
  return WholeNumber(chart::YearText(stored));
}

TEST(ImportDates, EveryFormEndsInTheYearTheChartReads) {
  struct Case {
    const char* gedcom;
    const char* text;
    int year;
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
      {"1840-1850", "bet 1840-1850", 1850, true},
      // Short years, padded so that the last four characters are the year.
      {"AFT 90", "aft  90", 90, false},
      {"5 MAY 0005", "5 MAY   5", 5, false},
      {"MAY 850", "MAY 850", 850, false},
      {"FROM 5 BCE", "from  -5", -5, false},
      {"BET 1950 AND 302", "bet 1950- 302", 302, false},
      {"FROM 5 BCE TO 10", "from -5-  10", 10, false},
      {"BET 44 BC AND 7 BC", "bet -44-  -7", -7, false},
      // A month before a short year is a month and a year.
      {"DEC 90", "DEC  90", 90, false},
      {"@#DFRENCH R@ VEND 10", "VEND 10=1801", 1801, false},
      {"BET 1950 AND @#DFRENCH R@ NIVO 24", "bet 1950-1816", 1816, false},
      {"FRENCH_R NIVO 24", "NIVO 24=1816", 1816, false},
      {"BET 1950 AND FRENCH_R NIVO 24", "bet 1950-1816", 1816, false},
      // Converted calendars at the turn of the year: to the day.
      {"@#DHEBREW@ 1 TVT 5758", "1 TVT 5758=1997", 1997, false},
      {"@#DHEBREW@ 3 TVT 5758", "3 TVT 5758=1998", 1998, false},
      {"@#DFRENCH R@ 11 NIVO 6", "11 NIVO 6=1797", 1797, false},
      {"@#DFRENCH R@ 12 NIVO 6", "12 NIVO 6=1798", 1798, false},
      {"@#DHEBREW@ 5758", "5758=1998", 1998, false},
      {"@#DHEBREW@ 3000", "3000=-761", -761, false},
      {"@#DHEBREW@ 3800", "3800=  40", 40, false},
      // A range within one year keeps its qualifier and its months where they fit.
      {"BET MAY 1979 AND AUG 1979", "MAY-AUG 1979", 1979, false},
      {"BET 5 MAY 1979 AND 20 MAY 1979", "bet MAY 1979", 1979, false},
      {"FROM JAN 1900 TO DEC 1900", "JAN-DEC 1900", 1900, false},
      // Short second years, completed from the first; a malformed dual year keeps its first.
      {"BET OCT 1671 AND 74", "bet 1671-1674", 1674, true},
      {"FROM 1671 TO 74", "from 1671-1674", 1674, true},
      {"BET 1695 AND 05", "bet 1695-1705", 1705, true},
      {"1840-50", "bet 1840-1850", 1850, true},
      {"1763/65", "1763/1765", 1765, true},
      {"1647/16", "1647", 1647, true},
      {"1750/49", "1750", 1750, true},
      // Ordinals are days or centuries, never years; a plus is "or later".
      {"18th century", "est 1750", 1750, true},
      {"11th March 1850", "11 MAR 1850", 1850, true},
      {"March 2nd, 1850", "2 MAR 1850", 1850, true},
      {"1850+", "aft 1850", 1850, true},
      // Informal forms keep their qualifier or range.
      {"c. 250", "abt 250", 250, true},
      {"soon bef. 4 March 1304", "bef 4 MAR 1304", 1304, true},
      {"30 Apr 782 - 783", "bet 782- 783", 783, true},
      {"between 1014 &1020", "bet 1014-1020", 1020, true},
      {"WFT Est. 1713-1742", "est 1713-1742", 1742, true},
      {"Jan-Mar 1850", "JAN-MAR 1850", 1850, true},
      {"MAR-1850", "MAR 1850", 1850, true},
      // The calendar written before the qualifier.
      {"@#DJULIAN@ c. 250", "abt 250", 250, true},
      {"@#DJULIAN@ ABT 1250", "abt 1250", 1250, true},
      {"@#DJULIAN@ BET 1014 AND 1020", "bet 1014-1020", 1020, true},
      {"@#DHEBREW@ ABT 5610", "abt 5610=1850", 1850, true},
      {"@#DFRENCH R@ FROM VEND 10 TO 12", "from 1801-1804", 1804, true},
      {"1850-3", "1850", 1850, true},
      {"ABT 1850+", "abt 1850", 1850, true},
  };
  for (const auto& c : cases) {
    gedcom::NormalisedDate d = gedcom::NormaliseDate(c.gedcom);
    EXPECT_EQ(d.text, c.text) << c.gedcom;
    EXPECT_LE(d.text.size(), gedcom::kDateWidth) << c.gedcom;
    EXPECT_EQ(ChartYear(d.text), c.year) << c.gedcom << " stored as \"" << d.text << "\"";
    EXPECT_EQ(d.repaired, c.repaired) << c.gedcom << " " << d.note;
  }
}

TEST(ImportDates, NoYearGivesBlank) {
  for (const char* g : {"(in the spring)", "12 MAR", "MAR", "ABT", "@#DROMAN@ 12 1850",
                        "@#DUNKNOWN@ 1850", "unknown", "11st", "18th", "10+", "1200 B.C.",
                        "@#DHEBREW@ 8", "@#DHEBREW@ 2000", "@#DFRENCH R@ 0"}) {
    gedcom::NormalisedDate d = gedcom::NormaliseDate(g);
    EXPECT_EQ(d.text, "") << g;
    EXPECT_TRUE(d.repaired) << g;
    EXPECT_FALSE(d.note.empty()) << g;
  }
  EXPECT_EQ(gedcom::NormaliseDate("").text, "");
  EXPECT_FALSE(gedcom::NormaliseDate("   ").repaired);
}

}  // namespace
}  // namespace zt
