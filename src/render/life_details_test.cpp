// A row in plain words over hand-made rows: who a person is to the chart, by the numbers of
// the rows beside it, and the dates and places as stored.
#include "render/life_details.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace zt::render {
namespace {

// The label is stored as CP437, so the name must convert to it; e.name stays empty, which makes
// NameOf fall back to the label. The code, number + 100, differs from the ancestor number, so a
// lookup by the wrong field would fail the tests.
ChartEntry Person(std::int32_t number, const std::string& utf8_name) {
  ChartEntry e;
  e.source = chart::RowSource{
      chart::RowSource::Kind::kPerson, 3, number + 100, number, *Utf8ToCp437(utf8_name), "", ""};
  return e;
}

TEST(LifeDetails, APersonIsNamedAsTheParentOfTheChildTheChartShows) {
  DrawnChart drawn;
  // The settings keep their defaults, and the Ahnentafel lines expected below need those to mean
  // an ancestors chart.
  drawn.entries = {Person(1, "Anna Müller"), Person(2, "Karl Müller"), Person(3, "Eva Roth"),
                   Person(7, "Ida Lenz"), Person(13, "Otto Sand")};
  // The describer keeps pointers into drawn.entries, so the entries must not be moved or resized
  // while it is in use.
  const LifeDescriber describer(drawn);
  struct Case {
    // An index into drawn.entries, not an ancestor number: entry 3 is number 7, whose child is 7 /
    // 2 = 3, Eva Roth, and 7 is odd, so a mother.
    std::size_t entry;
    std::string who;
  } cases[] = {
      {0, "Ahnentafel 1 \u00b7 whose ancestors the chart shows"},
      {1, "Ahnentafel 2 \u00b7 father of Anna Müller"},
      {2, "Ahnentafel 3 \u00b7 mother of Anna Müller"},
      {3, "Ahnentafel 7 \u00b7 mother of Eva Roth"},
      // Number 6, the child, is not in the chart (cut, or drawn under another number).
      {4, "Ahnentafel 13 \u00b7 mother of Ahnentafel 6"},
  };
  for (const Case& c : cases) {
    const LifeDetails details = describer.Describe(drawn.entries[c.entry]);
    EXPECT_EQ(details.name, Cp437ToUtf8(drawn.entries[c.entry].source.label));
    // Stops the test here if there are no lines, since lines[0] is read next.
    ASSERT_FALSE(details.lines.empty());
    EXPECT_EQ(details.lines[0], c.who);
  }
}

TEST(LifeDetails, DatesAndPlacesAreSaidAsStored) {
  struct Case {
    std::string birth, christened, birthPlace, death, deathPlace;
    bool living, undated;
    std::vector<std::string> facts;  // the lines after the first
  } cases[] = {
      {"abt 1747",
       "",
       "Drama, Greece",
       "bef 1806",
       "",
       false,
       false,
       {"born abt 1747 in Drama, Greece", "died bef 1806"}},
      {"", "", "Leiden", "", "Delft", false, false, {"born in Leiden", "died in Delft"}},
      {"chr. 3 MAR 1750",
       "3 MAR 1750",
       "Kavala",
       "",
       "",
       false,
       false,
       {"christened 3 MAR 1750 in Kavala"}},
      {"14 FEB 2001", "", "", "", "", true, false, {"born 14 FEB 2001", "living"}},
      {"", "", "", "", "", false, true, {"no dates known"}},
  };
  for (const Case& c : cases) {
    DrawnChart drawn;
    drawn.entries = {Person(5, "Eva Roth")};
    ChartEntry& e = drawn.entries[0];
    e.birthStored = c.birth;
    // A christening replaces the birth line: birthStored, "chr. 3 MAR 1750" in that case, is then
    // not shown, only christenedStored.
    e.source.christened = !c.christened.empty();
    e.source.christenedStored = c.christened;
    e.birthPlace = c.birthPlace;
    e.deathStored = c.death;
    e.deathPlace = c.deathPlace;
    e.living = c.living;
    e.undated = c.undated;
    const LifeDetails details = LifeDescriber(drawn).Describe(e);
    // Skips the line on who the person is, which Describe puts first for every person, even one
    // with no dates.
    EXPECT_EQ(std::vector<std::string>(details.lines.begin() + 1, details.lines.end()), c.facts)
        << c.birth;
  }
}

// An event keeps its first year in birthStored and its last in deathStored; an empty or equal last
// year leaves one year.
TEST(LifeDetails, AnEventIsItsYearsAndNoRelation) {
  struct Case {
    std::string from, to, line;
  } cases[] = {
      {"1914", "1918", "event, 1914\u20131918"},
      {"1869", "", "event, 1869"},
      {"1869", "1869", "event, 1869"},
      {"", "", "event"},
  };
  for (const Case& c : cases) {
    DrawnChart drawn;
    ChartEntry e;
    e.source =
        chart::RowSource{chart::RowSource::Kind::kEvent, 4, 0, 0, "Suez Canal opens", "", ""};
    e.birthStored = c.from;
    e.deathStored = c.to;
    drawn.entries = {e};
    const LifeDetails details = LifeDescriber(drawn).Describe(e);
    EXPECT_EQ(details.name, "Suez Canal opens");
    // Compares the whole list, so an added relation or "no dates known" line would fail.
    EXPECT_EQ(details.lines, std::vector<std::string>{c.line}) << c.from << " " << c.to;
  }
}

}  // namespace
}  // namespace zt::render
