// What one chart request decides before it draws: the person and the five chart options,
// and the part of the shell's state the request reads and keeps.
#pragma once

#include <cstdint>
#include <string>

namespace zt::chart {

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
};

// The program-wide state of the shell that a chart request reads; the shell owns and fills it.
struct ChartShellState {
  std::string OutputDestination = "D";  // "D" screen, "A"/"B" text file, other: the printer
  std::string OutputFileName = std::string(21, ' ');  // last file name typed, 21 characters
  std::string ChartVerb;              // word of the word table shown before "ancestors of"
  std::int32_t NextPersonNumber = 1;  // highest person code + 1
};

}  // namespace zt::chart
