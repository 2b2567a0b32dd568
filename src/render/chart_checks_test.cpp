// The consistency checks over hand-made charts: each rule at its edge, and pedigree collapse
// named once with every number.
#include "render/chart_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zt::render {
namespace {

// Feeds hand-made charts to CheckChart and compares the warnings with exact texts, so wording and
// order are held as well as the rules. Person builds one row, labelled P and the code, in which a
// year of 0 means unknown. The current year is set to 2026 in each chart, which keeps the results
// independent of the clock. The kind of chart is left at its default, and the expected parent and
// child warnings need that default to be ancestors. Two tests loop over tables of cases, and the
// last one looks at a single person placed on three lines.
ChartEntry Person(std::int32_t code, std::int32_t number, int birth, int death, int row,
                  bool living = false) {
  ChartEntry e;
  e.source = chart::RowSource{chart::RowSource::Kind::kPerson,
                              row,
                              code,
                              number,
                              "P" + std::to_string(code),
                              birth ? std::to_string(birth) : "",
                              death ? std::to_string(death) : ""};
  e.startYear = birth;
  e.endYear = death;
  e.living = living;
  return e;
}

// Returns plain and impossible warnings together in the order CheckChart made them, so an extra or
// misplaced warning fails a case too.
std::vector<std::string> Warnings(const std::vector<ChartEntry>& entries) {
  DrawnChart drawn;
  drawn.settings.currentYear = 2026;
  drawn.entries = entries;
  std::vector<std::string> texts;
  for (const ChartWarning& w : CheckChart(drawn)) texts.push_back(w.text);
  return texts;
}

TEST(ChartChecks, EachRuleAtItsEdge) {
  struct Case {
    const char* what;
    std::vector<ChartEntry> entries;
    std::vector<std::string> expected;
  };
  // The cases sit on both sides of a limit. 1800 to 1910 is 110 years and passes, while 1700 to
  // 1811 is 111 and is told; 1900 less 1888 is a father of 12, and 1900 less 1889 one of 11. In
  // the last case the birth in 1500 stays silent because the child has no birth year, there is no
  // death to measure a life by, and the row isn't marked as living.
  const Case cases[] = {
      {"a plain family",
       {Person(1, 1, 1900, 1980, 5), Person(2, 2, 1870, 1950, 4), Person(3, 3, 1875, 1960, 3)},
       {}},
      {"death before birth",
       {Person(1, 1, 1900, 1899, 5)},
       {"P1 (1): died in 1899, before the birth in 1900"}},
      {"110 years is allowed, 111 is not",
       {Person(1, 1, 1800, 1910, 5), Person(2, 2, 1700, 1811, 4)},
       {"P2 (2): lived 111 years (1700-1811)", "P2 (2): father at 100 of P1 (1), born 1800"}},
      {"parent at 12 and at 70 is allowed",
       {Person(1, 1, 1900, 1950, 5), Person(2, 2, 1888, 1950, 4), Person(3, 3, 1830, 1910, 3)},
       {}},
      {"parent at 11 and at 71",
       {Person(1, 1, 1900, 1950, 5), Person(2, 2, 1889, 1950, 4), Person(3, 3, 1829, 1910, 3)},
       {"P2 (2): father at 11 of P1 (1), born 1900", "P3 (3): mother at 71 of P1 (1), born 1900"}},
      {"father dead a year before, mother dead the year before",
       {Person(1, 1, 1900, 1950, 5), Person(2, 2, 1860, 1899, 4), Person(3, 3, 1865, 1899, 3)},
       {"P3 (3): died in 1899, before P1 (1) was born in 1900"}},
      {"father dead two years before",
       {Person(1, 1, 1900, 1950, 5), Person(2, 2, 1860, 1898, 4)},
       {"P2 (2): died in 1898, more than a year before P1 (1) was born in 1900"}},
      {"a life still open after 110 years",
       {Person(1, 1, 1895, 0, 5, true)},
       {"P1 (1): no death, and born 131 years ago"}},
      {"unknown years say nothing",
       {Person(1, 1, 0, 1950, 5), Person(2, 2, 0, 0, 4), Person(3, 3, 1500, 0, 3)},
       {}},
  };
  // EXPECT_EQ lets the remaining cases run after a failure, and the streamed name tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Warnings(c.entries), c.expected) << c.what;
}

// The years no life can hold, each named once on its person's row with the first reason.
TEST(ChartChecks, ImpossibleYearsAtTheirEdges) {
  using Which = chart::PersonYear::Which;
  // The texts cover the impossible warnings alone. A case may raise plain ones too, which this
  // test passes over.
  struct Case {
    const char* what;
    std::vector<ChartEntry> entries;
    std::vector<std::pair<std::int32_t, Which>> wrong;  // code and which year
    std::vector<std::string> texts;                     // of the impossible warnings
  };
  // In the first case the child, born 200 years after 1600, is too far off to bear that birth out,
  // so the birth is blamed; in the second, a child 30 years younger supports 1800 and the death is
  // blamed. The undated line spans 1990 - 1760 = 230 years over three generations, under the 300
  // it would have to pass. 1900 - 1699 = 201 over one generation passes both 200 and 100.
  const Case cases[] = {
      {"120 years is long, 121 no life holds",
       {Person(1, 1, 1800, 1920, 5), Person(2, 2, 1600, 1721, 4)},
       {{2, Which::kBirth}},
       {"P2 (2): lived 121 years (1600-1721); 1600 is left out of the scale"}},
      {"a life too long whose birth the child bears out: the death",
       {Person(1, 1, 1830, 1900, 5), Person(2, 2, 1800, 1990, 4)},
       {{2, Which::kDeath}},
       {"P2 (2): lived 190 years (1800-1990); 1990 is left out of the scale"}},
      {"a death still to come, this year is not",
       {Person(1, 1, 1950, 2027, 5), Person(2, 2, 1920, 2026, 4)},
       {{1, Which::kDeath}},
       {"P1 (1): died in 2027, after this year; 2027 is left out of the scale"}},
      {"a child born before its parents: the child's birth, once",
       {Person(1, 1, 1300, 0, 5), Person(2, 2, 1820, 1890, 4), Person(3, 3, 1825, 1899, 3)},
       {{1, Which::kBirth}},
       {"P1 (1): born in 1300, before the father P2 (2), born 1820; 1300 is left out of the "
        "scale"}},
      {"centuries before the nearest dated descendant",
       {Person(1, 1, 1880, 1950, 5), Person(2, 2, 1850, 1920, 4), Person(4, 4, 1220, 0, 3)},
       {{4, Which::kBirth}},
       {"P4 (4): born in 1220, 630 years before P2 (2), born 1850, 1 generation later; 1220 is "
        "left out of the scale"}},
      {"two centuries over undated generations is a line, not a wrong year",
       {Person(1, 1, 1990, 0, 9), Person(2, 2, 0, 0, 8), Person(4, 4, 0, 0, 7),
        Person(8, 8, 1760, 1820, 6)},
       {},
       {}},
      {"201 years before a child is beyond any generation",
       {Person(1, 1, 1900, 1980, 5), Person(3, 3, 1699, 0, 4)},
       {{3, Which::kBirth}},
       {"P3 (3): born in 1699, 201 years before P1 (1), born 1900, 1 generation later; 1699 is "
        "left out of the scale"}},
  };
  for (const Case& c : cases) {
    DrawnChart drawn;
    drawn.settings.currentYear = 2026;
    drawn.entries = c.entries;
    const std::vector<ChartWarning> warnings = CheckChart(drawn);
    std::set<chart::PersonYear> expected;
    for (const auto& [code, which] : c.wrong) expected.insert({code, which});
    // Comparing whole sets catches a year wrongly called impossible as well as one that was
    // missed.
    EXPECT_EQ(ImpossibleYears(warnings), expected) << c.what;
    std::vector<std::string> texts;
    for (const ChartWarning& w : warnings) {
      if (!w.impossible) continue;
      texts.push_back(w.text);
      // On the row of the person whose year it is.
      const auto row = std::find_if(c.entries.begin(), c.entries.end(),
                                    [&](const ChartEntry& e) { return e.source.row == w.row; });
      // ASSERT is needed because the next line dereferences the iterator. A failure here leaves
      // the whole test, so later cases don't run.
      ASSERT_NE(row, c.entries.end()) << c.what;
      // The warning may arise while a parent's row is examined, as for the child born in 1300, yet
      // it must mark the row of the person whose year is blamed.
      EXPECT_EQ(row->source.code, w.year.code) << c.what;
    }
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

TEST(ChartChecks, PedigreeCollapseIsNamedOnceWithEveryNumber) {
  DrawnChart drawn;
  drawn.settings.currentYear = 2026;
  // Code 9 stands at 4, 6 and 14, as father of 2, of 3 and of 7, the last of whom is not on the
  // chart. The years keep the other rules silent: he is 30 and 31 at the births of 1920 and 1921,
  // and lives 70 years.
  drawn.entries = {Person(1, 1, 1950, 0, 9),    Person(7, 2, 1920, 1990, 8),
                   Person(8, 3, 1921, 1991, 7), Person(9, 4, 1890, 1960, 6),
                   Person(9, 6, 1890, 1960, 5), Person(9, 14, 1890, 1960, 4)};
  const std::vector<ChartWarning> warnings = CheckChart(drawn);
  // Must be an ASSERT, since the lines below index the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "P9 (code 9) is an ancestor along 3 lines: numbers 4, 6, 14");
  EXPECT_EQ(warnings[0].row, 6);  // marked on its first row
}

}  // namespace
}  // namespace zt::render
