// The chart layout: the year range and scale, the row rule that draws one life (a person or an
// event line), and the person rows read back from the work file.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/chart_rows.h"
#include "chart/chart_settings.h"

namespace zt {
struct Options;
namespace platform {
class Screen;
class Clock;
}  // namespace platform
}  // namespace zt

namespace zt::database {
struct Person;
}

namespace zt::chart {

class FamilyReader;
class WorkFile;
struct Selection;

// The rules of the chart that stand for "now" take the current year from the clock: a life
// with no end year born within kLivingSpan years runs on to the current year with an arrow
// (and stretches the scale to it), and the scale ends at most kScaleBeyondNow years after it.
// A death written without a year (the import's "dead") is an end all the same.
inline constexpr int kLivingSpan = 102;
inline constexpr int kScaleBeyondNow = 13;

// `end_text`: the year text of the death date (YearText), which holds a word when the death
// is known but not its year.
inline bool RunsOn(int birth_year, std::string_view end_text, int current_year) {
  const bool ended = end_text.find_first_not_of(" 0") != std::string_view::npos;
  return !ended && birth_year > current_year - kLivingSpan;
}

// What the ancestor walk gathers for the layout.
struct GatheredYears {
  static constexpr int kNoBirth = 1 << 30;
  int earliestBirth = kNoBirth;  // smallest birth year seen after 1200, up to the current year
  int latestYear = 0;            // largest end year seen (below 3000), or the current year
  int longestName = 20;          // longest name seen, trailing blanks removed
};

// A stored year of a person, for a scale drawn without it (zt-chart leaves out the years its
// checks call impossible).
struct PersonYear {
  enum class Which { kBirth, kDeath };
  std::int32_t code = 0;
  Which which = Which::kBirth;
  auto operator<=>(const PersonYear&) const = default;
};

// The date rule of one person read for a chart: the earliest birth, the latest year and the
// longest name it brings, unless left_out names its year. A person whose dates are withheld
// is living: the scale reaches the current year for them.
void GatherYears(GatheredYears& gathered, const database::Person& person, bool withheld,
                 int current_year, const std::set<PersonYear>* left_out);

// The row budget of the chart: a blank row before each generation, one row per shown entry,
// nothing above lastRow (199 on the interactive chart). The ancestor walk counts with the same rule
// so that it knows which entries can still reach the chart.
struct RowCounter {
  int rowIndex = 3;                 // row to be written next
  std::int32_t nextGeneration = 2;  // ancestor number at which the next generation begins
  bool full = false;                // rowIndex went above lastRow: nothing more is added
  int lastRow = kLastChartRow;      // the last row an entry may fill

  // A generation step (a blank row). Returns false when the chart is full afterwards.
  bool Step();
  // A row was written at rowIndex. Returns false when the chart is full afterwards.
  bool FinishRow();
  // The step an entry of this ancestor number causes, if any. Returns false when full.
  bool Enter(std::int32_t number);
  int R() const { return full ? lastRow : rowIndex - 1; }
};

// The first 12 characters of such a name mark a person who gets no row.
bool IsUnknownName(std::string_view name);

// The last four characters of a date with trailing blanks removed: the year text of a row.
std::string_view YearText(std::string_view date);

// The generation of an ancestor number: 0 for the root (1), 1 for the parents (2, 3), ...
inline int GenerationOf(std::int32_t number) {
  int g = 0;
  for (auto n = static_cast<std::uint32_t>(number); n > 1; n >>= 1) ++g;
  return g;
}

// What a chart left out for want of rows: nothing is ever cut without a word.
struct ChartCut {
  std::int64_t personsShown = 0;    // person rows drawn
  std::int64_t personsLeftOut = 0;  // ancestors the walk found that got no row
  int deepestShown = 0;             // the deepest generation drawn
  int deepestFound = 0;             // the deepest generation found
  int eventsShown = 0;
  int eventsLeftOut = 0;              // event lines inside the scale that got no row
  std::string persons = "ancestors";  // what the person rows are
  bool Any() const { return personsLeftOut > 0 || eventsLeftOut > 0; }
};
// "185 of 248 ancestors shown (generations 0-12 of 0-14); 0 of 33 events shown"; empty when
// nothing was left out.
std::string CutText(const ChartCut& cut);

// The year scale of a drawn chart: column of year y = (y - firstYear) / yearsPerSpace + axisStart.
struct ChartScale {
  int firstYear = 0, lastYear = 0, axisStart = 0, yearsPerSpace = 3;
  int Col(int y) const { return (y - firstYear) / yearsPerSpace + axisStart; }
  // The first year column c stands for (before firstYear for a column left of the axis).
  int ColumnYear(int c) const { return (c - axisStart) * yearsPerSpace + firstYear; }
};

// What the row rule decided for one end of a life: the mark it drew, or why it drew none.
struct RowMark {
  enum class Kind {
    kNone,         // no year
    kMark,         // a year inside the scale: the birth mark or the end mark at column
    kRunsOn,       // no end year and a life that runs on: '>' at the current year's column
    kBeforeScale,  // a year on or before the scale's first: nothing drawn; column of that edge
    kAfterScale,   // a year on or after the scale's last: nothing drawn; column of that edge
  };
  Kind kind = Kind::kNone;
  int year = 0;    // the year the mark stands for (the current year for kRunsOn)
  int column = 0;  // where it is, or the column of the edge it lies beyond
  bool Placed() const { return kind != Kind::kNone; }
};

// What one drawn row shows, for front ends that draw the rows as more than text: who it is,
// what the row rule read and what it decided, so that a picture places what the text shows
// instead of working it out again.
struct RowSource {
  enum class Kind { kPerson, kEvent };
  RowSource() = default;
  RowSource(Kind k, int r, std::int32_t person_code, std::int32_t ancestor_number,
            std::string label_text, std::string start_text, std::string end_text)
      : kind(k),
        row(r),
        code(person_code),
        number(ancestor_number),
        label(std::move(label_text)),
        startText(std::move(start_text)),
        endText(std::move(end_text)) {}
  Kind kind = Kind::kPerson;
  int row = 0;              // chart row
  std::int32_t code = 0;    // person code (0 for an event)
  std::int32_t number = 0;  // ancestor number, or the place in another selection (0: event)
  std::string label;        // the name or event text as drawn
  // Who the row's person is on the chart: the generation from the person (negative above on
  // a family chart), its words ("grandparents", "children"), the number shown ("12", a
  // d'Aboville "1.2.1", none) and what they are to the person ("granddaughter").
  int generation = 0;
  std::string generationWords;
  std::string numberText;
  std::string relation;
  bool withheld = false;  // a living person shown without dates: the life runs on, unstarted
  std::string startText;  // the year texts the row rule read
  std::string endText;
  // A person's dates as stored, trailing blanks removed (an event's: its year texts), and the
  // place codes of birth, christening, death, burial and residence.
  std::string birthStored, christenedStored, deathStored;
  std::array<std::int32_t, 5> placeCodes{};
  // What the row rule decided. For a birth with no year the christening stands in as start,
  // with christened set: the text chart draws nothing for it, only the pictures do.
  RowMark start, end;
  bool christened = false;
  int lineFrom = 0, lineTo = 0;  // the life line's columns, 0 when none was drawn
  int labelColumn = 0;           // the column the label stands against (style 2 ends it two before)
  int labelYear = 0;             // the year that column stands for
};

class ChartLayout {
 public:
  ChartLayout(ChartRows& rows, const ChartSettings& settings, const Options& options);

  // Year range from the gathered values. False when there is no date at all.
  bool FixYearRange(const GatheredYears& gathered);
  // Year numbers on row 1, ticks on row 2, dots below when asked; sets L.
  void DrawScale();
  // Draws one life into row.row from its label, year texts and christening, completes row with
  // what it drew, and tells sources when they are set.
  void RowRule(RowSource row);
  // The same for a row known only by its texts (an event line).
  void RowRule(int r, std::string_view label, std::string_view start_text,
               std::string_view end_text);
  ChartScale Scale() const { return ChartScale{firstYear, lastYear, axisStart, yearsPerSpace}; }
  // The column of year y.
  int Col(int y) const { return Scale().Col(y); }
  int LastRow() const { return rows_.LastRow(); }
  const ChartSettings& settings() const { return settings_; }

  int firstYear = 0, lastYear = 0;  // the year range of the scale
  int axisStart = 50;               // column of firstYear
  int yearsPerSpace = 3;
  int lastLabelColumn = 25;                   // where the previous row's label column settled
  int lastLabelYear = 0;                      // the year it stands for
  int L = 0;                                  // line length
  RowCounter counter;                         // rowIndex and the row limit
  std::vector<RowSource>* sources = nullptr;  // when set, each drawn row is told here
  ChartCut cut;                               // what the rows had no room for

 private:
  ChartRows& rows_;
  const ChartSettings& settings_;
  const Options& options_;
};

// The first pass over a selection: each person read as the chart shows them, their years
// gathered, and whether they take a row.
GatheredYears GatherSelection(Selection& selection, FamilyReader& family, int current_year,
                              const std::set<PersonYear>* left_out);
// The rows of a selection, top to bottom as the selection lists them (the layout writes them
// from the bottom row up, as the printouts show the last row first), with a blank row between
// bands; the rows past the chart's last are cut from the bottom. A spouse's relation ends
// in the name of whose spouse they are, as the chart shows that name.
void LayOutSelection(ChartLayout& layout, const Selection& selection, FamilyReader& family,
                     platform::Screen& screen);

// Reads the work file records 1 to entry_count back, one row per person, until the chart is
// full, with the progress display and the full-chart message on the screen. Returns 0 or the
// DOS error of a failed work-file read.
[[nodiscard]] int LayOutPersons(ChartLayout& layout, WorkFile& work, std::int64_t entry_count,
                                FamilyReader& family, platform::Screen& screen);

}  // namespace zt::chart
