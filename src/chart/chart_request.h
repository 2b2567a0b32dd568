// One chart request: opens the output channel for the destination, asks for the person and
// the chart options, collects the ancestors, lays out the chart and hands it to the output
// stage. Built once by the shell and run once per pass of the main loop; it owns the output
// channel, which stays open from one request to the next (a printer port excepted: its print
// job is handed on at the end of the request, so that it prints).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chart/ancestor_walk.h"
#include "chart/chart_output.h"
#include "chart/chart_rows.h"
#include "chart/chart_settings.h"
#include "chart/output_channel.h"
#include "chart/person_chooser.h"
#include "chart/work_file.h"

namespace zt {
class FieldEditor;
struct Options;
namespace platform {
class Clock;
class Dos;
class Screen;
}  // namespace platform
}  // namespace zt

namespace zt::chart {

class FamilyReader;
class ChartLayout;
struct RowSource;
struct Selection;

// What drawing a chart needs once the person and the options are decided. The interactive
// request and the batch front end both draw through BuildChart, so that a chart is the same
// wherever it goes.
struct ChartBuild {
  FamilyReader& family;
  WorkFile& work;            // open
  platform::Screen& screen;  // progress display
  const ChartSettings& settings;
  const Options& options;
  WalkBound bound = WalkBound::kChartFull;
  std::function<void(ChartLayout&)> events;            // adds the event rows when the settings ask
  std::vector<RowSource>* sources = nullptr;           // when set, told what each drawn row shows
  const std::set<PersonYear>* leftOutYears = nullptr;  // when set, the scale is drawn without
  Selection* selection = nullptr;  // when set, told who a chart other than ancestors holds
};

struct BuildOutcome {
  enum Kind { kDrawn, kWalkFault, kNoDates, kLayoutFault, kLinksFault };
  Kind kind = kDrawn;
  int error = 0;  // the DOS error of a work-file fault, the STAT of a links fault
  ChartScale scale;
  ChartCut cut;  // what had no room
};

// Walks, lays out and adds the events into chart (whose row count sets the row limit).
BuildOutcome BuildChart(const ChartBuild& build, Chart& chart);

class ChartRequest {
 public:
  // The screen and clock of the dialogue and its messages; the DOS layer of the output, the
  // work file and the events file.
  struct Services {
    platform::Screen& screen;
    platform::Clock& clock;
    platform::Dos& dos;
  };

  ChartRequest(Services platform, const Options& options, FieldEditor& editor, FamilyReader& family,
               PersonChooser& chooser, ChartOutput& output);

  // Runs one request from its dialogue to its output; returns at the common exit.
  void Run(ChartShellState& state);

  // Closes the output channel: at the end of the program (the destructor does it as well).
  void CloseOutput() { (void)channel_.Close(); }  // each chart's output was checked already

  // What the last request decided and drew (for the shell's tests and diagnostics).
  const ChartSettings& Settings() const { return settings_; }
  const Chart& LastChart() const { return chart_; }
  const OutputChannel& Channel() const { return channel_; }

  // The walk's bound; tests and benchmarks compare it with the unbounded walk.
  void SetWalkBound(WalkBound bound) { bound_ = bound; }

 private:
  void RunSteps(ChartShellState& state);
  void FinishPrinterJob();
  bool OpenChannel(ChartShellState& state);
  bool FileDialogue(ChartShellState& state);
  bool AskPerson(const ChartShellState& state);
  bool AskOptions();
  void Draw(const ChartShellState& state);

  Services platform_;  // the part of the platform the request uses
  const Options& options_;
  FieldEditor& editor_;
  FamilyReader& family_;
  PersonChooser& chooser_;
  ChartOutput& output_;

  OutputChannel channel_;
  WorkFile work_;
  Chart chart_;
  ChartSettings settings_;
  std::string lineEnd_;
  WalkBound bound_ = WalkBound::kChartFull;
};

}  // namespace zt::chart
