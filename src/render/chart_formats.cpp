// The formats and the output.
#include "render/chart_formats.h"

#include <utility>

#include "render/cairo_chart.h"
#include "render/picture.h"
#include "render/svg_chart.h"
#include "render/table_chart.h"
#include "render/text_chart.h"

namespace zt::render {

std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format) {
  if (format == "txt") return TextChart(drawn, args.width, args.cp437);
  if (format == "csv") return CsvChart(drawn);
  if (format == "json") return JsonChart(drawn);
  const Picture picture(drawn, PictureOptions{args.numbers, args.markYear, {}});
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

}  // namespace zt::render
