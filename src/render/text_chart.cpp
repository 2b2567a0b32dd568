// The chart as text.
#include "render/text_chart.h"

#include "chart/output/printer_output.h"
#include "platform/cp437.h"

namespace zt::render {

std::string TextChart(const DrawnChart& drawn, int width, bool cp437) {
  const int line_width = width > 0 ? width : std::max(drawn.chart.L, 1);
  std::string out;
  // Writing into a string cannot fail, so the strips' status is always 0.
  if (cp437) {
    (void)chart::WriteStrips(drawn.chart, 0, line_width, drawn.lineEnd,
                             [&](std::string_view bytes) {
                               out += bytes;
                               return 0;
                             });
    return out;
  }
  bool strip_ended = false;
  (void)chart::WriteStrips(drawn.chart, 0, line_width, "\n", [&](std::string_view bytes) {
    if (bytes == "\f") {
      strip_ended = true;
      return 0;
    }
    if (strip_ended) out += '\n';
    strip_ended = false;
    // The line end stays a line end; every other byte is its character.
    out += Cp437ToUtf8(bytes.substr(0, bytes.size() - 1));
    out += '\n';
    return 0;
  });
  return out;
}

}  // namespace zt::render
