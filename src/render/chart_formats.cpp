// The formats and the output.
#include "render/chart_formats.h"

#include "render/table_chart.h"
#include "render/text_chart.h"

namespace zt::render {

std::string RenderChart(const DrawnChart& drawn, const ChartArgs& args, const std::string& format) {
  if (format == "txt") return TextChart(drawn, args.width, args.cp437);
  if (format == "csv") return CsvChart(drawn);
  if (format == "json") return JsonChart(drawn);
  throw ChartFailure("the format " + format + " is not available", 2);
}

}  // namespace zt::render
