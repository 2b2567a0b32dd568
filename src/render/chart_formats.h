// One chart in the format asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/spool_printers.h"
#include "render/chart_options.h"
#include "render/drawn_chart.h"
#include "render/picture.h"

namespace zt::render {

// The bytes of the chart in format (one of kFormats), the warnings marked on a picture; what
// the user should know of how it came out goes to notes when given: names too small to read,
// and names a picture drawn here had to draw as stored for want of a font (Picture::FontNote).
std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format,
                        const std::vector<ChartWarning>& warnings = {},
                        std::vector<std::string>* notes = nullptr);

// --one-page's paper as it lies: turned as asked, else the way that gives the larger picture;
// and, when names would come out under 6 pt, the note that says so and names the smallest
// paper that keeps them readable. Sizes in points.
struct OnePagePaper {
  double width = 0, height = 0;
  std::string note;
};
OnePagePaper FitOnePage(const Picture& picture, const ChartArgs& args);

// The chart as a printer gets it: the PDF, and the title its job is known by in the queue.
struct PrintedChart {
  std::string title;  // "Ancestors of ..." (UTF-8)
  std::string pdf;
};
// What the user should know of how it came out goes to notes, as RenderChart's.
PrintedChart ChartForPrinter(const DrawnChart& drawn, const ChartArgs& args,
                             const std::vector<ChartWarning>& warnings = {},
                             std::vector<std::string>* notes = nullptr);

// The system's print spooler found on PATH (lp, else lpr), given a PDF as a job its filters
// turn into the printer's language (not raw). Throws ChartFailure when there is none: a PDF
// is never put into a printer-port file, where it would spoil the jobs already there.
platform::SpoolerCommand PdfSpooler();

// Hands the chart to the spooler as a job of its title; returns the note that says so, or
// throws ChartFailure when the spooler refuses the job or does not take it in time.
std::string PrintPdf(const platform::SpoolerCommand& spooler, const PrintedChart& chart);

}  // namespace zt::render
