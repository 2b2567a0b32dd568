// Who is on a chart, over one small family with the shapes that matter: a man married twice,
// children of both marriages, spouses who married in, a marriage of cousins, living people
// and an undated forefather. Each selection's rows, their order, numbers and relations, the
// bands the layout puts them in, and the living as the one shown reader gives them.
#include "chart/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/chart_request.h"
#include "chart/shown_family.h"
#include "chart/testing/family_fixture.h"
#include "chart/work_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

using testing::FamilyFixture;

// Adam (1) married Berta (2), then Clara (3): Carl (4) and Dora (5) are Berta's, Emil (6)
// Clara's. Carl married Frieda (7), Dora married Hans (8); their children Gustav (9) and Ida
// (10), cousins, married and had Karl (11), who married Maja (13). Their daughter Lena (12)
// is living; she married Otto (14), of whom nothing is known, and their Pia (15) is living.
// Quirin (16), undated, is Adam's father.
const std::vector<testing::PersonRow> kPersons = {
    {1, "Adam Root", "1850", "1920", 20},          {2, "Berta First", "1852", "1880", 0},
    {3, "Clara Second", "1860", "1930", 0},        {4, "Carl Root", "1875", "1950", 1},
    {5, "Dora Root", "1878", "1955", 1},           {6, "Emil Root", "1885", "1960", 2},
    {7, "Frieda Wed", "1877", "1950", 0},          {8, "Hans Wed", "1876", "1940", 0},
    {9, "Gustav Root", "1900", "1970", 3},         {10, "Ida Wed", "1902", "1980", 4},
    {11, "Karl Root", "1930", "1999", 5},          {12, "Lena Root", "17 SEP 1963", "", 6},
    {13, "Maja Other", "1932", "2010", 0},         {14, "Otto Unknown", "", "", 0},
    {15, "Pia Anna Unknown", "3 MAR 1991", "", 7}, {16, "Quirin Root", "", "", 0},
};
const std::vector<testing::MarriageRow> kMarriages = {
    {1, 1, 2}, {2, 1, 3}, {3, 4, 7}, {4, 8, 5}, {5, 9, 10}, {6, 11, 13}, {7, 14, 12}, {20, 16, 0},
};

struct Family {
  platform::TestPlatform m;
  FamilyFixture fixture{m};
  FamilyLinks links;
  Family() {
    fixture.Open(kPersons, kMarriages);
    EXPECT_EQ(links.Read(fixture.Family()), 0);
  }
};

// One row as a test names it: code, band, number, relation and whose spouse.
struct Row {
  std::int32_t code;
  int band;
  std::string number, relation;
  std::int32_t partner = 0;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const Selection& s) {
  std::vector<Row> rows;
  for (const Chosen& c : s.rows)
    rows.push_back({c.code, c.band, c.numberText, c.relation, c.partner});
  return rows;
}

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.code << ", " << r.band << ", \"" << r.number << "\", \"" << r.relation
             << "\", " << r.partner << "}";
}

TEST(Selection, EachSelectionHasItsRowsOrderNumbersAndRelations) {
  Family f;
  using Kind = WhoSettings::Kind;
  struct Case {
    const char* what;
    WhoSettings who;
    std::int32_t person;
    std::vector<Row> rows;
  } cases[] = {
      {"descendants with spouses: both wives, the cousin wife beside her husband",
       {Kind::kDescendants, 0, true, {}, 0, 0},
       1,
       {{1, 0, "1", "self"},
        {2, 0, "", "wife of", 1},
        {3, 0, "", "wife of", 1},
        {4, 1, "1.1", "son"},
        {7, 1, "", "wife of", 4},
        {5, 1, "1.2", "daughter"},
        {8, 1, "", "husband of", 5},
        {6, 1, "1.3", "child"},
        {9, 2, "1.1.1", "grandson"},
        {10, 2, "1.2.1", "granddaughter; wife of", 9},
        {11, 3, "1.1.1.1", "great-grandson"},
        {13, 3, "", "wife of", 11},
        {12, 4, "1.1.1.1.1", "2nd great-granddaughter"},
        {14, 4, "", "husband of", 12},
        {15, 5, "1.1.1.1.1.1", "3rd great-grandchild"}}},
      {"two generations, no spouses",
       {Kind::kDescendants, 2, false, {}, 0, 0},
       1,
       {{1, 0, "1", "self"},
        {4, 1, "1.1", "son"},
        {5, 1, "1.2", "daughter"},
        {6, 1, "1.3", "child"},
        {9, 2, "1.1.1", "grandson"},
        {10, 2, "1.2.1", "granddaughter"}}},
      {"the family: parents, the person, a wife, a sister (not the half-brother), a son",
       {Kind::kFamily, 0, true, {}, 0, 0},
       4,
       {{1, -1, "", "father"},
        {2, -1, "", "mother"},
        {4, 0, "", "self"},
        {7, 0, "", "wife"},
        {5, 0, "", "sister"},
        {9, 1, "", "son"}}},
      {"chosen people in the order given, the one given twice once",
       {Kind::kPeople, 0, true, {15, 1, 6, 1}, 0, 0},
       15,
       {{15, 0, "1", ""}, {1, 0, "2", ""}, {6, 0, "3", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Rows(Select(c.who, c.person, f.links)), c.rows);
  }
}

TEST(Selection, ADescendantReachedByTwoLinesIsNamedWithBothNumbers) {
  Family f;
  const Selection s = Select({WhoSettings::Kind::kDescendants, 0, true, {}, 0, 0}, 1, f.links);
  ASSERT_EQ(s.reachedAgain.size(), 1u);
  EXPECT_EQ(s.reachedAgain[0].code, 11);
  EXPECT_EQ(s.reachedAgain[0].first, "1.1.1.1");
  EXPECT_EQ(s.reachedAgain[0].again, "1.2.1.1");
  EXPECT_EQ(s.deepest, 5);
}

TEST(Selection, RelationAndGenerationWords) {
  const std::pair<std::int32_t, const char*> ancestors[] = {{1, "self"},
                                                            {2, "father"},
                                                            {3, "mother"},
                                                            {6, "grandfather"},
                                                            {13, "great-grandmother"},
                                                            {24, "2nd great-grandfather"},
                                                            {97, "4th great-grandmother"}};
  for (const auto& [number, word] : ancestors) EXPECT_EQ(AncestorRelation(number), word) << number;
  EXPECT_EQ(DescendantRelation(23, Sex::kMale), "21st great-grandson");
  EXPECT_EQ(DescendantRelation(14, Sex::kFemale), "12th great-granddaughter");
  using Kind = WhoSettings::Kind;
  EXPECT_EQ(GenerationWords(Kind::kAncestors, 2), "grandparents");
  EXPECT_EQ(GenerationWords(Kind::kDescendants, 1), "children");
  EXPECT_EQ(GenerationWords(Kind::kDescendants, 5), "3rd great-grandchildren");
  EXPECT_EQ(GenerationWords(Kind::kFamily, -1), "parents");
  EXPECT_EQ(GenerationWords(Kind::kDescendants, 0), "");
}

// The chart as BuildChart draws it through the shown reader: each row's code, its label and
// relation as drawn, its row, top to bottom as the printouts show them (the last row first).
struct Drawn {
  std::vector<RowSource> rows;
  BuildOutcome outcome;
  std::set<std::int32_t> withheld, hidden;
};

Drawn Draw(Family& f, WhoSettings who, std::int32_t person, LivingMode mode, int rows = 200) {
  WorkFile work(f.m.platform().dos);
  EXPECT_EQ(work.Open(), 0);
  ChartSettings settings;
  settings.rootPerson = person;
  settings.currentYear = 2026;
  settings.includeEvents = 0;
  settings.who = std::move(who);
  Options options;
  Chart chart;
  chart.rows = ChartRows(rows);
  ShownFamily shown(f.fixture.Family(), mode, 2026, person, settings.who.bornFrom,
                    settings.who.bornTo);
  Drawn d;
  d.outcome = BuildChart({shown, work, f.m.screen, settings, options, WalkBound::kChartFull,
                          nullptr, &d.rows, nullptr, nullptr},
                         chart);
  std::sort(d.rows.begin(), d.rows.end(),
            [](const RowSource& a, const RowSource& b) { return a.row > b.row; });
  d.withheld = shown.Withheld();
  d.hidden = shown.Hidden();
  return d;
}

std::vector<std::int32_t> Codes(const Drawn& d) {
  std::vector<std::int32_t> codes;
  for (const RowSource& r : d.rows) codes.push_back(r.code);
  return codes;
}

TEST(SelectionLayout, RowsRunFromThePersonDownWithABlankRowBetweenGenerations) {
  Family f;
  const Drawn d =
      Draw(f, {WhoSettings::Kind::kDescendants, 0, true, {}, 0, 0}, 1, LivingMode::kFull);
  ASSERT_EQ(d.outcome.kind, BuildOutcome::kDrawn);
  EXPECT_EQ(Codes(d),
            (std::vector<std::int32_t>{1, 2, 3, 4, 7, 5, 8, 6, 9, 10, 11, 13, 12, 14, 15}));
  // Fifteen rows and five blank ones between the six generations, from row 3 up.
  EXPECT_EQ(d.rows.front().row, 3 + 15 + 5 - 1);
  EXPECT_EQ(d.rows.back().row, 3);
  EXPECT_EQ(d.rows[0].row - d.rows[1].row, 1);  // Adam, then his first wife
  EXPECT_EQ(d.rows[2].row - d.rows[3].row, 2);  // his second wife, a blank row, Carl
  EXPECT_EQ(d.rows[1].relation, "wife of Adam Root");
  EXPECT_EQ(d.rows[9].relation, "granddaughter; wife of Gustav Root");
  EXPECT_EQ(d.rows[9].generationWords, "grandchildren");
  EXPECT_EQ(d.rows[9].numberText, "1.2.1");
}

TEST(SelectionLayout, TooFewRowsCutTheYoungestGenerationsAndSaySo) {
  Family f;
  // Rows 3 to 11: Adam and his wives (3), a blank, five in generation 1, and no room for more.
  const Drawn d =
      Draw(f, {WhoSettings::Kind::kDescendants, 0, true, {}, 0, 0}, 1, LivingMode::kFull, 13);
  EXPECT_EQ(Codes(d), (std::vector<std::int32_t>{1, 2, 3, 4, 7, 5, 8, 6}));
  EXPECT_EQ(d.outcome.cut.personsShown, 8);
  EXPECT_EQ(d.outcome.cut.personsLeftOut, 7);
  EXPECT_EQ(CutText(d.outcome.cut), "8 of 15 people shown (generations 0-1 of 0-5)");
}

TEST(SelectionLayout, BornFromAndToKeepThePersonAndLeaveTheOthersOff) {
  Family f;
  const Drawn d =
      Draw(f, {WhoSettings::Kind::kDescendants, 0, false, {}, 1876, 1935}, 1, LivingMode::kFull);
  // Emil (1885), Carl (1875 is too early) left; Lena (1963) and Pia too late.
  EXPECT_EQ(Codes(d), (std::vector<std::int32_t>{1, 5, 6, 9, 10, 11}));
  // The ancestors too: Pia's, born by 1900 (Ida in 1902, and Otto, undated, are left off).
  const Drawn a =
      Draw(f, {WhoSettings::Kind::kAncestors, 0, true, {}, 0, 1900}, 15, LivingMode::kFull);
  EXPECT_EQ(Codes(a).back(), 15);
  std::vector<std::int32_t> ancestors = Codes(a);
  std::sort(ancestors.begin(), ancestors.end());
  EXPECT_EQ(ancestors, (std::vector<std::int32_t>{1, 1, 2, 2, 4, 5, 7, 8, 9, 15}));
}

TEST(ShownFamily, TheLivingAsEachModeShowsThem) {
  Family f;
  const WhoSettings descendants{WhoSettings::Kind::kDescendants, 0, true, {}, 0, 0};
  const auto row_of = [](const Drawn& d, std::int32_t code) {
    for (const RowSource& r : d.rows) {
      if (r.code == code) return r;
    }
    return RowSource{};
  };
  // Living: Lena (1963), Pia (1991) and Otto (no dates, no child born 102 years ago).
  const std::set<std::int32_t> living{12, 14, 15};
  const Drawn full = Draw(f, descendants, 1, LivingMode::kFull);
  EXPECT_EQ(row_of(full, 12).birthStored, "17 SEP 1963");
  for (const LivingMode mode : {LivingMode::kNames, LivingMode::kInitials}) {
    const Drawn d = Draw(f, descendants, 1, mode);
    EXPECT_EQ(d.withheld, living);
    EXPECT_EQ(Codes(d), Codes(full));
    const RowSource lena = row_of(d, 12);
    EXPECT_EQ(lena.birthStored, "");
    EXPECT_EQ(lena.startText, "");
    EXPECT_TRUE(lena.withheld);
    EXPECT_FALSE(lena.start.Placed());
    EXPECT_EQ(lena.end.kind, RowMark::Kind::kRunsOn);  // drawn as living, with no start
    EXPECT_EQ(lena.label, mode == LivingMode::kNames ? "Lena Root" : "L. Root");
    // Whose spouse a row is, named as the chart shows them.
    EXPECT_EQ(row_of(d, 14).relation,
              mode == LivingMode::kNames ? "husband of Lena Root" : "husband of L. Root");
    EXPECT_EQ(row_of(d, 1).birthStored, "1850");  // the dead as stored
  }
  const Drawn hidden = Draw(f, descendants, 1, LivingMode::kHide);
  EXPECT_EQ(hidden.hidden, living);
  EXPECT_EQ(Codes(hidden), (std::vector<std::int32_t>{1, 2, 3, 4, 7, 5, 8, 6, 9, 10, 11, 13}));
  // Pia's ancestors with the living left out: the walk goes on through them.
  const Drawn up = Draw(f, {}, 15, LivingMode::kHide);
  EXPECT_EQ(up.hidden, living);
  EXPECT_EQ(row_of(up, 11).relation, "grandfather");
  EXPECT_EQ(row_of(up, 16).relation, "4th great-grandfather");  // undated, not living: a son
                                                                // born 176 years ago
}

TEST(ShownFamily, WhoCountsAsLivingAndTheirInitials) {
  Family f;
  struct Case {
    const char* what;
    std::string birth, christened, death;
    std::int32_t deathPlace;
    std::int32_t code;  // whose family is asked, for the undated
    bool living;
  } cases[] = {
      {"born 101 years ago", "1925", "", "", 0, 99, true},
      {"born 102 years ago", "1924", "", "", 0, 99, false},
      {"christened recently", "", "1990", "", 0, 99, true},
      {"a death date", "1990", "", "2000", 0, 99, false},
      {"a burial place, no date", "1990", "", "", 5, 99, false},
      {"nothing known, nobody", "", "", "", 0, 99, true},
      {"nothing known, a son born long ago", "", "", "", 0, 16, false},
      {"nothing known, a child born lately", "", "", "", 0, 14, true},
      {"nothing known, a wife born 1852", "", "", "", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    database::Person p;
    p.SetCode(database::Person::code, c.code);
    for (std::size_t i = 0; i < 5; ++i) p.SetCode(database::Person::placeCodes, 0, i);
    p.SetCode(database::Person::placeCodes, c.deathPlace, 3);
    p.Set(database::Person::birthDate, c.birth);
    p.Set(database::Person::secondDate, c.christened);
    p.Set(database::Person::deathDate, c.death);
    EXPECT_EQ(IsLiving(p, 2026, &f.links), c.living);
  }
  const std::pair<const char*, const char*> names[] = {
      {"John Robert Smith", "J. R. Smith"},
      {"Emma Zo\x89 van der Berg", "E. Z. van der Berg"},
      {"Pieter van der Berg Jr.", "P. van der Berg Jr."},
      {"Henry Ford II", "H. Ford II"},
      {"Madonna", "Madonna"},
      {"  Anna   Berg  ", "A. Berg"},
  };
  for (const auto& [name, initials] : names) EXPECT_EQ(GivenInitials(name), initials) << name;
}

}  // namespace
}  // namespace zt::chart
