// The seam between a chart request and its output stage (screen viewer or printing), which
// lives in the layer above: the request hands the finished chart over through this interface.
#pragma once

#include <string_view>

#include "chart/chart_rows.h"
#include "chart/chart_settings.h"

namespace zt::chart {

class OutputChannel;

struct ChartOutputContext {
  Chart& chart;                             // rows, R and L (sideways printing may add two rows)
  OutputChannel& channel;                   // where printed bytes go
  std::string_view lineEnd;                 // the bytes that end each output line
  std::string_view OutputDestination;       // "D" = the screen
  const ChartSettings* settings = nullptr;  // the person and the answers the chart was drawn for
};

class ChartOutput {
 public:
  virtual ~ChartOutput() = default;
  // Runs the output stage; when it returns, the chart request ends.
  virtual void Run(const ChartOutputContext& context) = 0;
};

}  // namespace zt::chart
