// The formats and the output.
#include "render/chart_formats.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/spool_printers.h"
#include "render/cairo_chart.h"
#include "render/picture.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"
#include "render/text_chart.h"

namespace zt::render {

std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format,
                        const std::vector<ChartWarning>& warnings) {
  if (format == "txt") return TextChart(drawn, args.width, args.cp437);
  if (format == "csv") return CsvChart(drawn);
  if (format == "json") return JsonChart(drawn);
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, warnings});
  if (format == "svg") return SvgChart(picture);
  if (format == "html") return HtmlChart(picture);
  if (format == "png") return PngChart(picture, args.dpi);
  if (format == "pdf") {
    const PaperSize* paper = FindPaper(args.paper);
    PdfLayout layout;
    layout.width = paper ? paper->width : layout.width;
    layout.height = paper ? paper->height : layout.height;
    if (args.landscape) std::swap(layout.width, layout.height);
    layout.onePage = args.onePage;
    return PdfChart(picture, layout);
  }
  throw ChartFailure("the format " + format + " is not available", 2);
}

std::string PrintPdf(const std::string& pdf) {
  const char* path = std::getenv("PATH");
  std::optional<platform::SpoolerCommand> spooler = platform::FindSpooler(path ? path : "");
  if (spooler) {
    // A PDF is no raw printer stream: the spooler's filters must see it.
    std::vector<std::string> args;
    for (std::size_t i = 0; i < spooler->args.size(); ++i) {
      if (spooler->args[i] == "-o" && i + 1 < spooler->args.size() &&
          spooler->args[i + 1] == "raw") {
        ++i;
        continue;
      }
      args.push_back(spooler->args[i]);
    }
    spooler->args = std::move(args);
  }
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  platform::SpoolPrinters printers(std::move(spooler), ec ? std::string(".") : folder);
  std::unique_ptr<platform::PrinterJob> job = printers.Open(1);
  if (!job->Write(pdf)) return "The print job could not be written.";
  return job->Finish();
}

}  // namespace zt::render
