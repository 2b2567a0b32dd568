// The drawn chart as every format takes it: the rows the chart core drew, with what the row
// rule decided for each and the stored texts it came from. Text, tables and pictures read
// only this; none of them needs the session that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/chart_rows.h"
#include "chart/chart_settings.h"

namespace zt::render {

// A run that cannot give its chart: the message for the person, and the exit status.
struct ChartFailure : std::runtime_error {
  ChartFailure(const std::string& message, int exit_status)
      : std::runtime_error(message), status(exit_status) {}
  int status;  // 1 failed, 2 the person answer needs a choice (several matches)
};

// How far a stored date's year is to be trusted: as written, about (abt, est, cal, bet, or a
// christening for the birth), or at most or at least that year (bef, aft).
enum class DateOpen { kExact, kAbout, kBefore, kAfter };

// One chart row as a picture or a table needs it: what the row rule read and drew, with the
// texts the tables and pictures show for it.
struct ChartEntry {
  chart::RowSource source;
  int generation = -1;  // 0 the root, 1 the parents, ...; -1 for an event
  // The dates as the tables show them (CP437): as stored, a missing birth's christening as
  // "chr. " and its date; an event's year texts.
  std::string birthStored;
  std::string deathStored;
  // The name or event text as the pictures and tables show it (UTF-8): as the family wrote it
  // where the import kept that, else the label as stored. The label itself stays in source.
  std::string name;
  std::string birthPlace;  // place names as written (UTF-8; the christening's for "chr."), empty
  std::string deathPlace;  // when none
  int startYear = 0;       // the years charted (the christening's for a missing birth; 0 for none)
  int endYear = 0;
  bool living = false;          // the row rule ran it on to the current year
  bool startUncertain = false;  // abt, bef, aft, est, cal or bet, or a christening for the birth
  bool endUncertain = false;
  DateOpen startOpen = DateOpen::kExact;  // which way each end is open, when it is
  DateOpen endOpen = DateOpen::kExact;
  bool undated = false;  // a person with no year at all: drawn in the "no dates" style
};

// A consistency warning, tied to the row it marks (0: the chart as a whole). A year that no
// life can hold is named with it: the scale is drawn without it.
struct ChartWarning {
  int row = 0;
  std::string text;  // UTF-8
  bool impossible = false;
  chart::PersonYear year;  // whose year is impossible, and which
};

struct DrawnChart {
  chart::Chart chart;
  chart::ChartScale scale;
  chart::ChartCut cut;  // what the rows had no room for (nothing, unless rows was too few)
  chart::ChartSettings settings;
  std::vector<ChartEntry> entries;           // in row order
  std::set<chart::PersonYear> leftOutYears;  // impossible years the scale was drawn without
  std::string personName;                    // the root's name as the chart shows it (CP437)
  std::string personText;                    // the same as written (UTF-8)
  int peopleAsked = 0;                       // a chart of chosen people: how many were given
  chart::LivingMode living = chart::LivingMode::kFull;
  std::int64_t livingWithheld = 0;        // living people shown without dates (names, initials)
  std::int64_t livingHidden = 0;          // living people left off (hide)
  std::vector<std::string> reachedAgain;  // "... is a descendant along two lines ..." (UTF-8)
  std::string date;                       // today, mm-dd-yyyy
  std::string lineEnd;                    // from the options file
  int birthMark = 195;                    // the options' mark characters
  int lifeLine = 196;
  std::vector<std::string> readFiles;  // host paths of the files the chart was read from
  std::string dataDir;                 // host path of the data folder
};

// "185 of 248 ancestors shown (generations 0-12 of 0-14)", or empty when the chart is whole.
std::string CutNote(const DrawnChart& drawn);

// The texts of an entry as written (UTF-8): a place by its code (empty for none), a person's
// name by code and the CP437 label the record holds.
using PlaceNameOf = std::function<std::string(std::int32_t code)>;
using PersonNameOf = std::function<std::string(std::int32_t code, std::string_view label)>;

// "Descendants of John Smith", as the title of every picture says: the person's name as
// written, or as given (a picture that has no font for the name as written).
std::string ChartTitle(const DrawnChart& drawn);
std::string ChartTitle(const DrawnChart& drawn, const std::string& name);
// How the chart shows the living: "living people: names only, no dates or places",
// "3 living people not shown"; every picture and table says it.
std::string LivingNote(const DrawnChart& drawn);
// The mode's name on the command line ("names"), and back; false for a name not known.
std::string_view LivingModeName(chart::LivingMode mode);
bool ReadLivingMode(std::string_view name, chart::LivingMode& mode);

// The number a row shows: its ancestor number, d'Aboville number or place in a list; empty
// for none (a family chart's rows, an event).
std::string ShownNumber(const chart::RowSource& source);

// The entry of a row the chart core drew, its place codes named by place_name, its person by
// person_name (none: the label as stored).
ChartEntry MakeEntry(chart::RowSource source, const PlaceNameOf& place_name,
                     const PersonNameOf& person_name = nullptr);

// True for a stored date whose year is an estimate: abt, bef, aft, est, cal or bet first.
bool UncertainDate(std::string_view stored);
// Which way a stored date is open: by its first word.
DateOpen OpenDate(std::string_view stored);
// The word a stored date starts with when it is one of those (lower case, "" when none):
// "abt 12 MAR 1747" gives "abt".
std::string DateWord(std::string_view stored);

}  // namespace zt::render
