// The formats and the output.
#include "render/chart_formats.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "render/cairo_chart.h"
#include "render/picture.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"
#include "render/text_chart.h"

namespace zt::render {
namespace {

std::string PdfOf(const Picture& picture, const ChartArgs& args) {
  const PaperSize* paper = FindPaper(args.paper);
  PdfLayout layout;
  layout.width = paper ? paper->width : layout.width;
  layout.height = paper ? paper->height : layout.height;
  if (args.landscape) std::swap(layout.width, layout.height);
  layout.onePage = args.onePage;
  return PdfChart(picture, layout);
}

}  // namespace

std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format,
                        const std::vector<ChartWarning>& warnings) {
  if (format == "txt") return TextChart(drawn, args.width, args.cp437);
  if (format == "csv") return CsvChart(drawn);
  if (format == "json") return JsonChart(drawn);
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, warnings});
  if (format == "svg") return SvgChart(picture);
  if (format == "html") return HtmlChart(picture);
  if (format == "png") return PngChart(picture, args.dpi);
  if (format == "pdf") return PdfOf(picture, args);
  throw ChartFailure("the format " + format + " is not available", 2);
}

PrintedChart ChartForPrinter(const DrawnChart& drawn, const ChartArgs& args,
                             const std::vector<ChartWarning>& warnings) {
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, warnings});
  return PrintedChart{picture.Title(), PdfOf(picture, args)};
}

platform::SpoolerCommand PdfSpooler() {
  const char* path = std::getenv("PATH");
  std::optional<platform::SpoolerCommand> spooler = platform::FindSpooler(path ? path : "");
  if (!spooler) {
    throw ChartFailure("no print spooler (lp or lpr) was found; write the chart with -o FILE.pdf",
                       1);
  }
  // A PDF is no raw printer stream: the spooler's filters must see it.
  return platform::ForDocument(*spooler, "");
}

std::string PrintPdf(const platform::SpoolerCommand& spooler, const PrintedChart& chart) {
  const std::string retry = "; write the chart with -o FILE.pdf";
  switch (platform::SendToSpooler(platform::ForDocument(spooler, chart.title), chart.pdf)) {
    case platform::SpoolOutcome::kTaken:
      return "Sent to the printer spooler (" + spooler.name + ").";
    case platform::SpoolOutcome::kRefused:
      throw ChartFailure("the print spooler (" + spooler.name + ") refused the chart" + retry, 1);
    case platform::SpoolOutcome::kTimedOut:
      break;
  }
  throw ChartFailure("the print spooler (" + spooler.name + ") did not take the chart within " +
                         std::to_string(platform::SpoolPrinters::kHandOverLimit.count() / 1000) +
                         " s" + retry,
                     1);
}

}  // namespace zt::render
