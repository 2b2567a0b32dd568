// The batch entry to the chart: a working folder opened for reading only, the person found as
// at the chart's person prompt, and the chart drawn by the same walk, layout and events code
// as the interactive request, with the five dialogue answers given in advance.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/chart_request.h"
#include "chart/chart_rows.h"
#include "chart/chart_settings.h"

namespace zt::render {

// A run that cannot give its chart: the message for the person, and the exit status.
struct ChartFailure : std::runtime_error {
  ChartFailure(const std::string& message, int exit_status)
      : std::runtime_error(message), status(exit_status) {}
  int status;  // 1 failed, 2 the person answer needs a choice (several matches)
};

struct SessionRequest {
  std::string dir = ".";        // the working folder (host path)
  std::string person;           // code, /REF or a name with ? parts, in CP437
  bool first = false;           // of several matches, take the first
  chart::ChartAnswers answers;  // the five chart answers
  std::string eventsFile;       // a host file in place of the working folder's events file
  int rows = 0;  // rows of the chart; 0: as many as the chart needs, up to kMostChartRows
};

// One chart row as a picture or a table needs it: what the row rule drew, with the stored
// texts it came from.
struct ChartEntry {
  chart::RowSource source;
  int generation = -1;      // 0 the root, 1 the parents, ...; -1 for an event
  std::string birthStored;  // the dates as stored (CP437; events: the year texts)
  std::string deathStored;
  std::string birthPlace;  // place names (CP437), empty when none
  std::string deathPlace;
  int startYear = 0;  // the years the row rule read (0 for none)
  int endYear = 0;
  bool living = false;          // drawn running on to the right edge
  bool startUncertain = false;  // abt, bef, aft, est, cal or bet
  bool endUncertain = false;
};

struct DrawnChart {
  chart::Chart chart;
  chart::ChartScale scale;
  chart::ChartCut cut;  // what the rows had no room for (nothing, unless rows was too few)
  chart::ChartSettings settings;
  std::vector<ChartEntry> entries;  // in row order
  std::string personName;           // the root's name (CP437)
  std::string date;                 // today, mm-dd-yyyy
  std::string lineEnd;              // from the options file
  int birthMark = 195;              // the options' mark characters
  int lifeLine = 196;
  std::vector<std::string> readFiles;  // host paths of the files the chart was read from
  std::string dataDir;                 // host path of the data folder
};

// "185 of 248 ancestors shown (generations 0-12 of 0-14)", or empty when the chart is whole.
std::string CutNote(const DrawnChart& drawn);

// Opens the folder, finds the person and draws the chart; throws ChartFailure.
DrawnChart DrawBatchChart(const SessionRequest& request);

// True for a stored date whose year is an estimate: abt, bef, aft, est, cal or bet first.
bool UncertainDate(std::string_view stored);

}  // namespace zt::render
