// What one chart request decides before it draws: the person and the five chart options,
// and the part of the shell's state the request reads and keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zt::chart {

// Who is on a chart: the ancestors of the person (the interactive chart's only choice), or
// another set of people around the person, drawn by the same layout.
struct WhoSettings {
  enum class Kind { kAncestors, kDescendants, kFamily, kPeople };
  Kind kind = Kind::kAncestors;
  int generations = 0;  // above (ancestors) or below (descendants) the person; 0: no limit
  bool spouses = true;  // descendants: each one's spouses beside them
  std::vector<std::int32_t> people;  // kPeople: the codes in the order given (the first is
                                     // the chart's person)
  int bornFrom = 0;                  // only people born from this year (0: no limit) ...
  int bornTo = 0;                    // ... up to this year; the chart's person is always kept
  bool BornFilter() const { return bornFrom != 0 || bornTo != 0; }
};

// How the living appear on a chart that may be shared.
enum class LivingMode {
  kFull,      // as stored
  kNames,     // names kept; their dates, places and ages withheld
  kInitials,  // as kNames, the given names cut to initials
  kHide,      // left out, their number said
};

// The answers of the chart dialogue.
struct ChartSettings {
  std::int32_t rootPerson = 0;  // the person whose ancestors are charted
  int nameStyle = 2;            // 1 name in the left column, 2 name just left of the life line
  int showYears = 1;            // 1: birth and death years written in each row
  int axisStart = 50;           // column of the first year: 50 with years, 41 without
  int showDots = 1;             // 1: a dot under every tick in every row
  int yearsPerSpace = 3;        // years per character column, 1-3
  int includeEvents = 1;        // 1: add the lines of the events file
  int currentYear = 0;          // from the system date, for people counted as living
  WhoSettings who;              // who is on the chart
};

// The five answers of the chart dialogue as typed, each with the default the field shows.
struct ChartAnswers {
  std::string nameStyle = "2";      // 1=name in left column   2=name with line
  std::string showYears = "Y";      // print birth and death year for each person?
  std::string showDots = "Y";       // print dots in all columns?
  std::string yearsPerSpace = "3";  // how many years per space? 1=wide chart  3=normal
  std::string includeEvents = "Y";  // include people and events from file ZTEVENTS.TXT?
};

// The chart options the answers stand for (person and current year left as they were).
void ApplyAnswers(const ChartAnswers& answers, ChartSettings& settings);
// Answers that stand for the options of settings (ApplyAnswers gives them back).
ChartAnswers AnswersOf(const ChartSettings& settings);

// The person answer (trailing blanks removed) in a database whose highest person code is
// highest: the code it gives directly (0 when none), and whether it is to be looked up as a
// name (or "/reference") instead.
std::int32_t PersonCodeAnswer(std::string_view answer, std::int32_t highest);
bool IsNameAnswer(std::string_view answer, std::int32_t highest);

// The program-wide state of the shell that a chart request reads; the shell owns and fills it.
struct ChartShellState {
  std::string OutputDestination = "D";  // "D" screen, "A"/"B" text file, other: the printer
  std::string OutputFileName = std::string(21, ' ');  // last file name typed, 21 characters
  std::string ChartVerb;              // word of the word table shown before "ancestors of"
  std::int32_t NextPersonNumber = 1;  // highest person code + 1
};

}  // namespace zt::chart
