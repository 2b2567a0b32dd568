// One chart in the format asked for.
#pragma once

#include <string>

#include "render/chart_options.h"
#include "render/chart_session.h"

namespace zt::render {

// The bytes of the chart in format (one of kFormats).
std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format);

}  // namespace zt::render
