// The chart layout.
#include "chart/chart_layout.h"

#include <algorithm>
#include <string>

#include "chart/family_reader.h"
#include "chart/selection.h"
#include "chart/work_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "toolkit/options.h"

namespace zt::chart {

// Turns the years of a set of people into a text chart with a year scale on top and one row per
// life. GatherYears collects the extreme years and the longest name, FixYearRange makes the
// scale's range and axis from them, and DrawScale and RowRule place things through Col, so the
// range must be settled before either draws. LayOutPersons and LayOutSelection read people one at
// a time and hand each to RowRule, sharing the layout's counter for the next free row and its cut
// for what found no room. Row order matters, since a row without a usable year borrows the label
// column of the row before.
bool RowCounter::Step() {
  if (full) return false;
  ++rowIndex;
  // Past a million the numbers no longer mark generations: every entry gets its blank row.
  nextGeneration = nextGeneration < 1000000 ? nextGeneration * 2 : 2000000;
  if (rowIndex > lastRow) full = true;
  return !full;
}

// Filling the last row itself sets full: with lastRow 199, writing row 199 moves rowIndex to 200
// and this returns false although that row was drawn.
bool RowCounter::FinishRow() {
  if (full) return false;
  ++rowIndex;
  if (rowIndex > lastRow) full = true;
  return !full;
}

// Relies on ascending numbers. With nextGeneration at 2, entry 2 takes a blank row and raises the
// mark to 4, so entry 3 follows directly and entry 4 takes the next blank.
bool RowCounter::Enter(std::int32_t number) {
  if (full) return false;
  if (number >= nextGeneration) return Step();
  return true;
}

void GatherYears(GatheredYears& gathered, const database::Person& person, bool withheld,
                 int current_year, const std::set<PersonYear>* left_out) {
  const std::int32_t code = person.Code(database::Person::code);
  const int b = WholeNumber(YearText(person.Get(database::Person::birthDate)));
  const std::string_view death = YearText(person.Get(database::Person::deathDate));
  const int d = WholeNumber(death);
  const auto counts = [&](PersonYear::Which which) {
    return !left_out || left_out->count(PersonYear{code, which}) == 0;
  };
  // A year in left_out is kept from stretching the scale, but the person's name length still
  // counts, and so does the run to the current year.
  if (b > 1200 && b <= current_year && b < gathered.earliestBirth &&
      counts(PersonYear::Which::kBirth)) {
    gathered.earliestBirth = b;
  }
  if (d > gathered.latestYear && d < 3000 && counts(PersonYear::Which::kDeath)) {
    gathered.latestYear = d;
  }
  // A life that runs on is drawn to the current year, which the scale must then reach.
  if ((withheld || RunsOn(b, death, current_year)) && current_year > gathered.latestYear) {
    gathered.latestYear = current_year;
  }
  const std::string_view name = person.Get(database::Person::name);
  // An all-blank name gives npos and counts as length 0, which never beats the starting 20.
  const std::size_t last = name.find_last_not_of(' ');
  const int length = last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
  if (length > gathered.longestName) gathered.longestName = length;
}

// Shorter names are padded to 12 before comparing, so "*unknown" matches, while "*UNKNOWN MAN"
// differs within those 12 characters and keeps its row.
bool IsUnknownName(std::string_view name) {
  return Upper(FitWidth(name.substr(0, std::min<std::size_t>(12, name.size())), 12)) ==
         "*UNKNOWN    ";
}

// Returns a view into date, so the date's storage must outlive it. Texts shorter than four
// characters come back whole, and a blank date gives an empty view.
std::string_view YearText(std::string_view date) {
  std::size_t end = date.size();
  while (end > 0 && date[end - 1] == ' ') --end;
  const std::size_t start = end > 4 ? end - 4 : 0;
  return date.substr(start, end - start);
}

// Rows, settings and options are held by reference and must outlive the layout. axisStart and
// yearsPerSpace are copies, so FixYearRange can move the axis without changing the settings.
ChartLayout::ChartLayout(ChartRows& rows, const ChartSettings& settings, const Options& options)
    : axisStart(settings.axisStart),
      yearsPerSpace(settings.yearsPerSpace),
      rows_(rows),
      settings_(settings),
      options_(options) {}

// Zero stands for a missing end here. A lone death year of 1900 at 3 years per space gives 1800 to
// 1900, then 1785 to 1915 with the margins.
bool ChartLayout::FixYearRange(const GatheredYears& gathered) {
  firstYear = gathered.earliestBirth == GatheredYears::kNoBirth ? 0 : gathered.earliestBirth;
  lastYear = gathered.latestYear;
  if (firstYear == 0 && lastYear == 0) return false;
  if (firstYear == 0) firstYear = lastYear - 100;
  if (lastYear == 0) lastYear = firstYear + 100;
  // Five columns of margin at each end, whatever the years per space.
  firstYear -= 5 * yearsPerSpace;
  lastYear += 5 * yearsPerSpace;
  lastYear = std::min(lastYear, settings_.currentYear + kScaleBeyondNow);
  // Short names need less room left of the axis: a longest name of 20 moves column 50 to 30. The
  // shift is added to the present value, so a second call would move the axis again.
  if (gathered.longestName < 40) axisStart += gathered.longestName - 40;
  // Has to follow the final axis and range, because the year of the starting label column is
  // worked out from both.
  lastLabelYear = Scale().ColumnYear(lastLabelColumn);
  return true;
}

void ChartLayout::DrawScale() {
  int t = firstYear;
  while (t % 5 != 0) ++t;
  // The label starts two columns early so that the tick sits under its third digit: with 1850 in
  // column 31, the text starts at 29.
  int c = Col(t) - 2;
  // A label starting at 597 still ends at column 600, the row's last.
  while (t <= lastYear && c < 598) {
    rows_.Write(1, c, std::to_string(t));
    rows_.Put(2, c + 2, '|');
    if (settings_.showDots == 1) {
      for (int r = 3; r <= rows_.RowCount(); ++r) rows_.Put(r, c + 2, '.');
    }
    t += 5 * yearsPerSpace;
    // Five columns match the 5 * yearsPerSpace years just added, so c stays in step with Col(t).
    c += 5;
  }
  L = c + 5;
}

void ChartLayout::RowRule(int r, std::string_view label, std::string_view start_text,
                          std::string_view end_text) {
  RowRule(RowSource{RowSource::Kind::kEvent, r, 0, 0, std::string(label), std::string(start_text),
                    std::string(end_text)});
}

void ChartLayout::RowRule(RowSource row) {
  const int r = row.row;
  // These views point into row, so nothing may use them once row is moved into sources at the end.
  const std::string_view label = row.label;
  const std::string_view start_text = row.startText;
  const std::string_view end_text = row.endText;
  if (settings_.nameStyle == 1) rows_.Write(r, 1, label);
  const int b = WholeNumber(start_text);
  const int d = WholeNumber(end_text);
  if (settings_.showYears == 1) {
    std::string years = b < 1 ? std::string(4, ' ') : std::string(start_text);
    years += '-';
    years += d < 1 ? std::string(4, ' ') : std::string(end_text);
    // The years text is nine characters wide when both years have four digits, so in style 1 it
    // ends exactly on the axis column: for axis 30 it covers 22 to 30.
    rows_.Write(r, settings_.nameStyle == 1 ? axisStart - 8 : 1, years);
  }
  int birth_column = 0;
  int end_column = 0;
  // Both bounds are exclusive: a birth in firstYear itself gets no mark and leaves birth_column at
  // 0, which also rules out a life line.
  if (firstYear < b && b < lastYear) {
    birth_column = Col(b);
    rows_.Put(r, birth_column, static_cast<unsigned char>(options_.BirthMarkChar));
  }
  if (firstYear < d && d < lastYear) {
    end_column = Col(d);
    rows_.Put(r, end_column, options_.BirthMarkChar == 195 ? 180 : '+');
  }
  // In 2026 a birth in 1950 runs on and one in 1894 does not, the limit being 1924. A withheld
  // life shows no birth year to pass that test, so its flag carries it as long as there is no
  // death year.
  const bool runs_on = RunsOn(b, end_text, settings_.currentYear) || (row.withheld && d < 1);
  if (runs_on) {
    end_column = Col(settings_.currentYear);
    rows_.Put(r, end_column, '>');
  }
  int label_column = birth_column != 0 ? birth_column : end_column;
  int label_year = birth_column != 0 ? b : runs_on ? settings_.currentYear : d;
  // Also catches a row with neither mark, whose column is still 0. It takes over the previous
  // row's column and year, and passes them on to the next row.
  if (label_column < 25) {
    label_column = lastLabelColumn;
    label_year = lastLabelYear;
  }
  lastLabelColumn = label_column;
  lastLabelYear = label_year;
  if (birth_column > 0 && end_column > 0) {
    // A line past the row's end could not be seen: stop at column 600.
    const int last = std::min(end_column - 1, kChartWidth);
    for (int c = birth_column + 1; c <= last; ++c) {
      rows_.Put(r, c, static_cast<unsigned char>(options_.LifeLineChar));
    }
    // Marks side by side, or a death before the birth, leave no columns between them; lineFrom and
    // lineTo then stay 0 to say that no line was drawn.
    if (birth_column + 1 <= last) {
      row.lineFrom = birth_column + 1;
      row.lineTo = last;
    }
  }
  // Written after the marks, so a name too long for its space starts at column 2 and covers them.
  // Normally one blank stays before the mark: nine letters against column 46 fill 36 to 44.
  if (settings_.nameStyle == 2) {
    int start = label_column - static_cast<int>(label.size()) - 1;
    if (start < 1) start = 2;
    rows_.Write(r, start, label);
  }
  if (!sources) return;
  // What was drawn, and where the years the text leaves out lie: the pictures draw from this.
  const auto place = [&](int year) {
    using Kind = RowMark::Kind;
    // The same exclusive bounds as the drawing above, so kMark is recorded just where a mark was
    // put.
    if (year < 1) return RowMark{};
    if (year <= firstYear) return RowMark{Kind::kBeforeScale, year, axisStart};
    if (year >= lastYear) return RowMark{Kind::kAfterScale, year, Col(lastYear)};
    return RowMark{Kind::kMark, year, Col(year)};
  };
  row.start = place(b);
  if (b < 1) {
    // A missing birth: the christening (or baptism) stands in for it, in the pictures only.
    row.start = place(WholeNumber(YearText(row.christenedStored)));
    // Set only when the christening yields a year; one before the scale still counts, as it is
    // placed at the edge.
    row.christened = row.start.Placed();
  }
  row.end = runs_on ? RowMark{RowMark::Kind::kRunsOn, settings_.currentYear, end_column} : place(d);
  row.labelColumn = label_column;
  row.labelYear = label_year;
  sources->push_back(std::move(row));
}

// Totals are shown plus left out. The deepest generation found is taken as it stands in cut:
// LayOutSelection raises it, LayOutPersons does not.
std::string CutText(const ChartCut& cut) {
  if (!cut.Any()) return {};
  std::string text;
  if (cut.personsLeftOut > 0) {
    text = std::to_string(cut.personsShown) + " of " +
           std::to_string(cut.personsShown + cut.personsLeftOut) + " " + cut.persons +
           " shown (generations 0-" + std::to_string(cut.deepestShown) + " of 0-" +
           std::to_string(cut.deepestFound) + ")";
  }
  if (cut.eventsLeftOut > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(cut.eventsShown) + " of " +
            std::to_string(cut.eventsShown + cut.eventsLeftOut) + " events shown";
  }
  return text;
}

namespace {

// The row of the person last read (as code: a code the file does not hold reads back blank),
// with their stored texts when the sources are told.
RowSource PersonRow(const database::Person& person, const FamilyReader& family, int r,
                    std::int32_t code, std::int32_t number, bool stored) {
  RowSource row{RowSource::Kind::kPerson,
                r,
                code,
                number,
                TrimRight(person.Get(database::Person::name)),
                std::string(YearText(person.Get(database::Person::birthDate))),
                std::string(YearText(person.Get(database::Person::deathDate)))};
  // LastShown speaks of the latest read, so no other person may be read between this one's
  // ReadPerson and this call.
  row.withheld = family.LastShown() == FamilyReader::Shown::kWithheld;
  // RowRule looks at the christening only after its check for sources, so without them these texts
  // can stay empty.
  if (stored) {
    row.birthStored = TrimRight(person.Get(database::Person::birthDate));
    row.christenedStored = TrimRight(person.Get(database::Person::secondDate));
    row.deathStored = TrimRight(person.Get(database::Person::deathDate));
    for (std::size_t i = 0; i < row.placeCodes.size(); ++i) {
      row.placeCodes[i] = person.Code(database::Person::placeCodes, i);
    }
  }
  return row;
}

}  // namespace

int LayOutPersons(ChartLayout& layout, WorkFile& work, std::int64_t entry_count,
                  FamilyReader& family, platform::Screen& screen) {
  RowCounter& counter = layout.counter;
  counter = RowCounter{};
  counter.lastRow = layout.LastRow();
  ChartCut& cut = layout.cut;
  std::int64_t k = 1;
  for (; k <= entry_count && !counter.full; ++k) {
    std::int32_t code = 0;
    std::int32_t number = 0;
    if (const int error = work.Read(k, code, number); error != 0) return error;
    // The break keeps k on the refused entry, while a row that fills the chart lets the loop step
    // k past it. Either way k is the first entry without a row: if the seventh of ten is refused,
    // 10 - 7 + 1 = 4 are left out.
    if (!counter.Enter(number)) break;
    (void)family.ReadPerson(code);  // a failed read says so itself and leaves a blank person
    const database::Person& person = family.PersonRecord();
    const std::string_view name = person.Get(database::Person::name);
    screen.PrintAt(screen.Row(), 3, name);
    screen.PresentIfDue();
    // Comes after Enter, so a skipped person can still open a generation's blank row but uses no
    // row of their own.
    if (IsUnknownName(name) || family.LastLeftOff()) continue;
    RowSource row =
        PersonRow(person, family, counter.rowIndex, code, number, layout.sources != nullptr);
    row.generation = GenerationOf(number);
    row.generationWords = GenerationWords(WhoSettings::Kind::kAncestors, row.generation);
    row.numberText = std::to_string(number);
    row.relation = AncestorRelation(number);
    layout.RowRule(std::move(row));
    ++cut.personsShown;
    cut.deepestShown = std::max(cut.deepestShown, GenerationOf(number));
    counter.FinishRow();
  }
  // The entries the walk wrote that found no row (the one that could not enter included).
  if (counter.full) cut.personsLeftOut += entry_count - k + 1;
  if (counter.full) {
    screen.LineEnd();
    screen.Print("Reached the maximum of " + std::to_string(counter.lastRow + 1) + " lines");
  }
  screen.LineEnd();
  return 0;
}

// Must run before LayOutSelection, which goes by the shown flags set here.
GatheredYears GatherSelection(Selection& selection, FamilyReader& family, int current_year,
                              const std::set<PersonYear>* left_out) {
  GatheredYears gathered;
  for (Chosen& chosen : selection.rows) {
    (void)family.ReadPerson(chosen.code);  // a failed read says so itself
    const database::Person& person = family.PersonRecord();
    // The code comparison drops a person whose record came back blank or as someone else.
    chosen.shown = !IsUnknownName(person.Get(database::Person::name)) && !family.LastLeftOff() &&
                   person.Code(database::Person::code) == chosen.code;
    if (!chosen.shown) continue;
    GatherYears(gathered, person, family.LastShown() == FamilyReader::Shown::kWithheld,
                current_year, left_out);
  }
  return gathered;
}

void LayOutSelection(ChartLayout& layout, const Selection& selection, FamilyReader& family,
                     platform::Screen& screen) {
  RowCounter& counter = layout.counter;
  counter = RowCounter{};
  counter.lastRow = layout.LastRow();
  ChartCut& cut = layout.cut;
  // The rows that fit, from the top: one per person shown, one blank between bands.
  std::vector<const Chosen*> kept;
  int rows = 0;
  int band = 0;
  std::int64_t shown = 0;
  bool full = false;
  // Both ends count: rows 3 to 199 give room for 197.
  const int room = counter.lastRow - counter.rowIndex + 1;
  cut.persons = SelectionNoun(layout.settings().who.kind);
  for (const Chosen& chosen : selection.rows) {
    if (!chosen.shown) continue;
    ++shown;
    cut.deepestFound = std::max(cut.deepestFound, chosen.band);
    const int cost = (kept.empty() || chosen.band == band ? 0 : 1) + 1;
    // Once full, it stays full, so a later person with a lower cost cannot slip in below the cut.
    // The loop still goes on, to count everyone shown and find the deepest band.
    full = full || rows + cost > room;
    if (full) continue;
    rows += cost;
    band = chosen.band;
    kept.push_back(&chosen);
  }
  cut.personsLeftOut += shown - static_cast<std::int64_t>(kept.size());
  for (auto at = kept.rbegin(); at != kept.rend(); ++at) {
    const Chosen& chosen = **at;
    // The walk runs backwards, so std::prev gives the person drawn just before. Step serves only
    // for its blank row here, as Enter and its generation mark play no part.
    if (at != kept.rbegin() && chosen.band != (*std::prev(at))->band) counter.Step();
    std::string relation = chosen.relation;
    if (chosen.partner != 0) {
      // Named as the chart shows them: their initials, or no name when they are left off.
      (void)family.ReadPerson(chosen.partner);
      const std::string name = TrimRight(family.PersonRecord().Get(database::Person::name));
      relation += family.LastLeftOff() || name.empty() ? " a person not shown" : " " + name;
    }
    (void)family.ReadPerson(chosen.code);
    // The person is read after the partner because both reads fill the same record, and PersonRow
    // needs this person's.
    const database::Person& person = family.PersonRecord();
    screen.PrintAt(screen.Row(), 3, person.Get(database::Person::name));
    screen.PresentIfDue();
    RowSource row = PersonRow(person, family, counter.rowIndex, chosen.code, chosen.number,
                              layout.sources != nullptr);
    row.generation = chosen.band;
    row.generationWords = GenerationWords(layout.settings().who.kind, chosen.band);
    row.numberText = chosen.numberText;
    row.relation = std::move(relation);
    layout.RowRule(std::move(row));
    ++cut.personsShown;
    cut.deepestShown = std::max(cut.deepestShown, chosen.band);
    counter.FinishRow();
  }
  screen.LineEnd();
}

}  // namespace zt::chart
