// The consistency checks over hand-made charts: each rule at its edge, and pedigree collapse
// named once with every number.
#include "render/chart_checks.h"

#include <gtest/gtest.h>

namespace zt::render {
namespace {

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
  for (const Case& c : cases) EXPECT_EQ(Warnings(c.entries), c.expected) << c.what;
}

TEST(ChartChecks, PedigreeCollapseIsNamedOnceWithEveryNumber) {
  DrawnChart drawn;
  drawn.settings.currentYear = 2026;
  drawn.entries = {Person(1, 1, 1950, 0, 9),    Person(7, 2, 1920, 1990, 8),
                   Person(8, 3, 1921, 1991, 7), Person(9, 4, 1890, 1960, 6),
                   Person(9, 6, 1890, 1960, 5), Person(9, 14, 1890, 1960, 4)};
  const std::vector<ChartWarning> warnings = CheckChart(drawn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "P9 (code 9) is an ancestor along 3 lines: numbers 4, 6, 14");
  EXPECT_EQ(warnings[0].row, 6);  // marked on its first row
}

}  // namespace
}  // namespace zt::render
