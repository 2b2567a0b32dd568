// The batch entry to the chart: a working folder opened for reading only, the person found as
// at the chart's person prompt, and the chart drawn by the same walk, layout and events code
// as the interactive request, with the five dialogue answers given in advance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_settings.h"
#include "render/drawn_chart.h"

namespace zt::render {

struct SessionRequest {
  std::string dir = ".";   // the working folder (host path)
  std::string person;      // code, /REF or a name with ? parts, in CP437
  bool first = false;      // of several matches, take the first
  chart::WhoSettings who;  // who is on the chart (its people are found from peopleAnswers)
  std::vector<std::string> peopleAnswers;  // --people: each answered as person is (CP437)
  chart::LivingMode living = chart::LivingMode::kFull;
  chart::ChartAnswers answers;  // the five chart answers
  std::string eventsFile;       // a host file in place of the working folder's events file
  int rows = 0;       // rows of the chart; 0: as many as the chart needs, up to kMostChartRows
  std::string today;  // the date charted as today, mm-dd-yyyy; empty: the system's (tests)
  // The scale of every stored year, the impossible ones too, as zt-timeline draws it (the
  // tests that hold the two programs to the same bytes).
  bool scaleOfEveryYear = false;
};

// Opens the folder, finds the person and draws the chart; throws ChartFailure. The years that
// the checks of the whole chart call impossible do not stretch its scale.
DrawnChart DrawBatchChart(const SessionRequest& request);

}  // namespace zt::render

namespace zt::render {

// One person as a list of people shows them, in UTF-8: the name as written, the dates as
// stored.
struct PersonLine {
  std::int32_t code = 0;
  std::string name;
  std::string born, died;
};

// Everyone PERSON finds (a code, a /REF, a name with ? parts, with case and accents forgiven),
// as the chart's person prompt would, at most `most`, each shown as a chart in mode living
// shows them (the living hidden ones left out); nobody found gives an empty list and the words
// of why in `nobody`. Throws ChartFailure when the folder cannot be opened.
std::vector<PersonLine> FindPeople(const std::string& dir, const std::string& answer,
                                   std::size_t most, chart::LivingMode living,
                                   std::string* nobody = nullptr);

// A person and the family around them: the places of their events, parents, spouses and
// children. Spouses and children are found by reading the marriages and the people through.
struct PersonFacts {
  PersonLine person;
  std::string reference;
  std::vector<std::string> places;
  std::vector<PersonLine> parents, spouses, children;
};
// Everyone shown as a chart in mode living shows them. Throws ChartFailure when the folder
// cannot be opened or there is no such person to show.
PersonFacts ReadPersonFacts(const std::string& dir, std::int32_t code, chart::LivingMode living);

}  // namespace zt::render
