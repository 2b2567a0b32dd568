// One chart in the format asked for.
#pragma once

#include <string>
#include <vector>

#include "render/chart_options.h"
#include "render/chart_session.h"
#include "render/picture.h"

namespace zt::render {

// The bytes of the chart in format (one of kFormats), the warnings marked on a picture.
std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format,
                        const std::vector<ChartWarning>& warnings = {});

// Hands a PDF to the system's print spooler (lp, else lpr) as a job its filters turn into
// the printer's language; without a spooler the bytes go to LPT1.PRN in the current folder,
// as zt-timeline's printer port does. Returns the note that says where it went.
std::string PrintPdf(const std::string& pdf);

}  // namespace zt::render
