// The layout rules on their own: year range, scale, the row rule in both name styles, marks
// past the row's end, and the row budget.
#include "chart/chart_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/options.h"

namespace zt::chart {
namespace {

// Columns c to c + n - 1 of a chart row.
std::string Cols(const ChartRows& rows, int row, int c, int n) {
  return rows.Row(row).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
}

struct Fixture {
  explicit Fixture(ChartSettings s = {}) : settings(s), layout(rows, settings, options) {}
  ChartRows rows;
  ChartSettings settings;
  Options options;
  ChartLayout layout;
};

TEST(ChartLayout, YearRangeCases) {
  constexpr int kNone = GatheredYears::kNoBirth;
  struct Case {
    GatheredYears gathered;
    int yearsPerSpace, axisStart;
    int firstYear, lastYear, narrowedAxis;
    int year = 2026;  // the clock's
  } cases[] = {
      // Both ends widened by 5 x years per space; names of 20 take 20 columns off the axis.
      {{1847, 1950, 20}, 3, 50, 1832, 1965, 30},
      // Only a death year: the scale spans the hundred years before it.
      {{kNone, 1900, 20}, 3, 50, 1785, 1915, 30},
      // Only a birth year: a hundred years after it.
      {{1800, 0, 40}, 1, 41, 1795, 1905, 41},
      // The end is held at 13 years after the current year: 2005 in 1992, 2039 in 2026.
      {{1950, 2026, 33}, 2, 50, 1940, 2005, 43, 1992},
      {{1950, 2026, 33}, 2, 50, 1940, 2036, 43},
      {{1949, 2026, 20}, 3, 50, 1934, 2039, 30},
      // A death of last year stays inside the scale.
      {{1949, 2025, 20}, 3, 50, 1934, 2039, 30},
  };
  for (const Case& c : cases) {
    ChartSettings s;
    s.currentYear = c.year;
    s.yearsPerSpace = c.yearsPerSpace;
    s.axisStart = c.axisStart;
    Fixture f(s);
    ASSERT_TRUE(f.layout.FixYearRange(c.gathered));
    EXPECT_EQ(f.layout.firstYear, c.firstYear) << c.gathered.earliestBirth;
    EXPECT_EQ(f.layout.lastYear, c.lastYear) << c.gathered.earliestBirth;
    EXPECT_EQ(f.layout.axisStart, c.narrowedAxis) << c.gathered.earliestBirth;
  }
  Fixture none;
  EXPECT_FALSE(none.layout.FixYearRange({kNone, 0, 20}));
}

TEST(ChartLayout, ScaleTicksEveryFiveColumns) {
  Fixture f;
  f.layout.firstYear = 1847;
  f.layout.lastYear = 1880;
  f.layout.axisStart = 30;
  f.layout.DrawScale();
  // col(1850) = 3 / 3 + 30 = 31: the label starts two columns before, its third digit above.
  EXPECT_EQ(Cols(f.rows, 1, 29, 9), "1850 1865");
  EXPECT_EQ(Cols(f.rows, 2, 29, 9), "  |    | ");
  EXPECT_EQ(f.rows.At(3, 31), '.');
  EXPECT_EQ(f.rows.At(200, 36), '.');
  EXPECT_EQ(f.rows.At(3, 30), ' ');
  // 1880 is the last tick; L is five columns past the label that would have come next.
  EXPECT_EQ(Cols(f.rows, 1, 39, 4), "1880");
  EXPECT_EQ(f.layout.L, 39 + 5 + 5);
}

TEST(ChartLayout, ScaleStopsBeforeColumn598) {
  ChartSettings s;
  s.yearsPerSpace = 1;
  s.showDots = 0;
  Fixture f(s);
  f.layout.firstYear = 1200;
  f.layout.lastYear = 2005;
  f.layout.axisStart = 30;
  f.layout.DrawScale();
  // Labels at 28, 33, ..., 593: the one at 598 is left out.
  EXPECT_EQ(Cols(f.rows, 1, 593, 4), "1765");
  EXPECT_EQ(Cols(f.rows, 1, 597, 4), "    ");
  EXPECT_EQ(f.layout.L, 603);
  EXPECT_EQ(f.rows.Row(1).size(), 600u);
}

TEST(ChartLayout, RowRuleCases) {
  const std::string long_name = "A name of forty characters running on ok";
  struct Case {
    const char* what;
    int nameStyle, showYears, birthMark;
    std::string label;
    const char* start;
    const char* end;
    int lastLabel;
    std::vector<std::pair<int, std::string>> expect;  // text expected at a column
    int lastLabelAfter;
    int year = 2026;  // the clock's
  } cases[] = {
      // col(y) = (y - 1800) / 3 + 30: 1850 -> 46, 1900 -> 63, 1890 -> 60, 1992 -> 94,
      // 1949 -> 79, 2023 -> 104, 2026 -> 105.
      {"left column with years",
       1,
       1,
       195,
       "Anna Berg",
       "1850",
       "1900",
       25,
       {{1, "Anna Berg "}, {22, "1850-1900"}, {46, "\xC3\xC4"}, {62, "\xC4\xB4 "}},
       46},
      {"name just left of the birth mark",
       2,
       1,
       195,
       "Anna Berg",
       "1850",
       "1900",
       25,
       {{1, "1850-1900"}, {36, "Anna Berg \xC3\xC4"}},
       46},
      {"other marks: plus at the end",
       2,
       0,
       '*',
       "Anna Berg",
       "1850",
       "1900",
       25,
       {{1, "    "}, {36, "Anna Berg *-"}, {62, "-+ "}},
       46},
      {"no usable years: four blanks, label column of the row before",
       2,
       1,
       195,
       "Anna Berg",
       "abt",
       "0",
       37,
       {{1, "    -    "}, {27, "Anna Berg "}},
       37},
      {"in 1992, living when born after 1890: '>' at 1992 with a line to it",
       2,
       0,
       '*',
       "Anna Berg",
       "1950",
       "",
       25,
       {{70, "Anna Berg *-"}, {93, "->"}},
       80,
       1992},
      {"in 2026, living when born after 1924: '>' at 2026",
       2,
       0,
       '*',
       "Anna Berg",
       "1950",
       "",
       25,
       {{70, "Anna Berg *-"}, {104, "->"}},
       80},
      {"in 2026, born 1950 and dead without a year: no arrow, no line, no death year",
       2,
       1,
       '*',
       "Anna Berg",
       "1950",
       "dead",
       25,
       {{1, "1950-    "}, {70, "Anna Berg * "}, {104, " "}},
       80},
      {"in 2026, born 1894 with no death is not drawn as living",
       2,
       0,
       '*',
       "Everett Cruz",
       "1894",
       "",
       25,
       {{48, "Everett Cruz *"}, {62, " "}},
       61},
      {"a death after the old end of the scale is drawn with its line",
       2,
       0,
       '*',
       "Dolores M",
       "1949",
       "2023",
       25,
       {{69, "Dolores M *-"}, {103, "-+ "}},
       79},
      {"a label that would start left of column 1 starts at column 2, over the marks",
       2,
       0,
       '*',
       long_name,
       "1805",
       "1810",
       25,
       {{1, " " + long_name + " "}},
       31},
      {"born 1200 or before: years text but no birth mark",
       1,
       1,
       195,
       "Anna Berg",
       "1200",
       "1890",
       25,
       {{22, "1200-1890"}, {31, "   "}, {60, "\xB4"}},
       60},
  };
  for (const Case& c : cases) {
    ChartSettings s;
    s.currentYear = c.year;
    s.nameStyle = c.nameStyle;
    s.showYears = c.showYears;
    Fixture f(s);
    f.options.BirthMarkChar = c.birthMark;
    f.options.LifeLineChar = c.birthMark == 195 ? 196 : '-';
    f.layout.firstYear = 1800;
    f.layout.lastYear = c.year + kScaleBeyondNow;
    f.layout.axisStart = 30;
    f.layout.yearsPerSpace = 3;
    f.layout.lastLabelColumn = c.lastLabel;
    f.layout.RowRule(5, c.label, c.start, c.end);
    for (const auto& [col, text] : c.expect) {
      EXPECT_EQ(Cols(f.rows, 5, col, static_cast<int>(text.size())), text)
          << c.what << " at column " << col;
    }
    EXPECT_EQ(f.layout.lastLabelColumn, c.lastLabelAfter) << c.what;
  }
}

// The row rule tells what it drew, so that a picture places the text's marks rather than
// working them out again: each case's record, and the record held against the row's text.
TEST(ChartLayout, RowRuleRecordsWhatItDrew) {
  using Kind = RowMark::Kind;
  struct Case {
    const char* what;
    const char* start;
    const char* end;
    RowMark birth, death;
    int lineFrom, lineTo, labelColumn, labelYear;
    const char* christening = "";
    bool christened = false;
  } cases[] = {
      // col(y) = (y - 1800) / 3 + 30; the scale runs from 1800 to 2039, the clock says 2026.
      {"a life inside the scale",
       "1850",
       "1900",
       {Kind::kMark, 1850, 46},
       {Kind::kMark, 1900, 63},
       47,
       62,
       46,
       1850},
      {"living: '>' at the current year",
       "1950",
       "",
       {Kind::kMark, 1950, 80},
       {Kind::kRunsOn, 2026, 105},
       81,
       104,
       80,
       1950},
      {"no death, too old to be living", "1894", "", {Kind::kMark, 1894, 61}, {}, 0, 0, 61, 1894},
      // The import's "dead": a death known without its year ends the life all the same.
      {"dead, no year: not living", "1950", "dead", {Kind::kMark, 1950, 80}, {}, 0, 0, 80, 1950},
      {"born before the scale",
       "1200",
       "1890",
       {Kind::kBeforeScale, 1200, 30},
       {Kind::kMark, 1890, 60},
       0,
       0,
       60,
       1890},
      {"born in the scale's first year",
       "1800",
       "1850",
       {Kind::kBeforeScale, 1800, 30},
       {Kind::kMark, 1850, 46},
       0,
       0,
       46,
       1850},
      {"a death after the scale",
       "1850",
       "2100",
       {Kind::kMark, 1850, 46},
       {Kind::kAfterScale, 2100, 109},
       0,
       0,
       46,
       1850},
      {"a death before the birth: both marks, no line",
       "1900",
       "1850",
       {Kind::kMark, 1900, 63},
       {Kind::kMark, 1850, 46},
       0,
       0,
       63,
       1900},
      {"no years: the label column and year of the row before", "abt", "", {}, {}, 0, 0, 37, 1821},
      // The christening stands in for a missing birth in the record only: the text is as
      // without it.
      {"a christening for a missing birth",
       "",
       "1900",
       {Kind::kMark, 1850, 46},
       {Kind::kMark, 1900, 63},
       0,
       0,
       63,
       1900,
       "12 MAR 1850",
       true},
      {"a christening before the scale",
       "",
       "1900",
       {Kind::kBeforeScale, 1700, 30},
       {Kind::kMark, 1900, 63},
       0,
       0,
       63,
       1900,
       "abt 1700",
       true},
      {"a christening with no year", "", "", {}, {}, 0, 0, 37, 1821, "unknown", false},
      {"a birth and a christening: the birth",
       "1850",
       "1900",
       {Kind::kMark, 1850, 46},
       {Kind::kMark, 1900, 63},
       47,
       62,
       46,
       1850,
       "1851",
       false},
  };
  for (const Case& c : cases) {
    ChartSettings s;
    s.currentYear = 2026;
    s.showYears = 0;
    Fixture f(s);
    f.options.BirthMarkChar = '*';
    f.options.LifeLineChar = '-';
    f.layout.firstYear = 1800;
    f.layout.lastYear = 2039;
    f.layout.axisStart = 30;
    f.layout.lastLabelColumn = 37;
    f.layout.lastLabelYear = 1821;
    std::vector<RowSource> sources;
    f.layout.sources = &sources;
    RowSource anna(RowSource::Kind::kPerson, 5, 1, 1, "Anna", c.start, c.end);
    anna.christenedStored = c.christening;
    f.layout.RowRule(std::move(anna));
    ASSERT_EQ(sources.size(), 1u) << c.what;
    const RowSource& got = sources.front();
    const auto same = [](const RowMark& a, const RowMark& b) {
      return a.kind == b.kind && a.year == b.year && a.column == b.column;
    };
    EXPECT_TRUE(same(got.start, c.birth))
        << c.what << ": start " << got.start.year << " at " << got.start.column;
    EXPECT_TRUE(same(got.end, c.death))
        << c.what << ": end " << got.end.year << " at " << got.end.column;
    EXPECT_EQ(got.christened, c.christened) << c.what;
    EXPECT_EQ(got.lineFrom, c.lineFrom) << c.what;
    EXPECT_EQ(got.lineTo, c.lineTo) << c.what;
    EXPECT_EQ(got.labelColumn, c.labelColumn) << c.what;
    EXPECT_EQ(got.labelYear, c.labelYear) << c.what;
    EXPECT_EQ(f.layout.lastLabelYear, c.labelYear) << c.what;
    // What the record says is what the row holds: the marks at their columns, the line
    // between them, the label ending two columns before its column, and nothing else.
    std::string expected(600, ' ');
    if (got.start.kind == Kind::kMark && !got.christened) expected[got.start.column - 1] = '*';
    if (got.end.kind == Kind::kMark) expected[got.end.column - 1] = '+';
    if (got.end.kind == Kind::kRunsOn) expected[got.end.column - 1] = '>';
    for (int col = got.lineFrom; col >= 1 && col <= got.lineTo; ++col) expected[col - 1] = '-';
    expected.replace(got.labelColumn - 6, 4, "Anna");
    EXPECT_EQ(f.rows.Row(5), expected) << c.what;
  }
}

TEST(ChartLayout, MarksAndLinesPastColumn600AreLeftOut) {
  ChartSettings s;
  s.nameStyle = 2;
  s.showYears = 0;
  s.yearsPerSpace = 1;
  Fixture f(s);
  f.options.BirthMarkChar = '*';
  f.options.LifeLineChar = '-';
  f.layout.firstYear = 1000;
  f.layout.lastYear = 2005;
  f.layout.axisStart = 30;
  // col(1560) = 590, col(1700) = 730: the line runs to the row's end, the end mark is dropped.
  f.layout.RowRule(3, "Far", "1560", "1700");
  EXPECT_EQ(Cols(f.rows, 3, 586, 15), "Far *----------");
  EXPECT_EQ(f.rows.Row(3).size(), 600u);
  // Entirely beyond the row: nothing is written at all, not even the label.
  f.layout.RowRule(4, "Later", "1800", "1900");
  EXPECT_EQ(f.rows.Row(4), std::string(600, ' '));
}

TEST(RowCounter, GenerationsAndTheRowLimit) {
  RowCounter rows;
  EXPECT_TRUE(rows.Enter(1));
  EXPECT_EQ(rows.rowIndex, 3);
  EXPECT_TRUE(rows.FinishRow());
  EXPECT_TRUE(rows.Enter(2));  // a new generation leaves a blank row
  EXPECT_EQ(rows.rowIndex, 5);
  EXPECT_EQ(rows.nextGeneration, 4);
  EXPECT_TRUE(rows.Enter(3));
  EXPECT_EQ(rows.rowIndex, 5);
  // From a million on every entry costs a blank row.
  rows.nextGeneration = 1048576;
  EXPECT_TRUE(rows.Enter(1048576));
  EXPECT_EQ(rows.nextGeneration, 2000000);
  const int before = rows.rowIndex;
  EXPECT_TRUE(rows.Enter(2000001));
  EXPECT_TRUE(rows.Enter(2000002));
  EXPECT_EQ(rows.rowIndex, before + 2);
  rows.rowIndex = 199;
  EXPECT_TRUE(rows.Enter(2));  // not a new generation: room for row 199
  EXPECT_FALSE(rows.FinishRow());
  EXPECT_TRUE(rows.full);
  EXPECT_EQ(rows.R(), 199);
  EXPECT_FALSE(rows.Enter(3000000));
}

TEST(ChartLayout, UnknownNamesAndYearTexts) {
  EXPECT_TRUE(IsUnknownName("*UNKNOWN" + std::string(32, ' ')));
  EXPECT_TRUE(IsUnknownName("*unknown"));
  EXPECT_FALSE(IsUnknownName("*UNKNOWN MAN"));
  EXPECT_FALSE(IsUnknownName(std::string(40, ' ')));
  EXPECT_EQ(YearText("abt 1850       "), "1850");
  EXPECT_EQ(YearText("1850?"), "850?");
  EXPECT_EQ(YearText("95   "), "95");
  EXPECT_EQ(YearText("               "), "");
}

}  // namespace
}  // namespace zt::chart
