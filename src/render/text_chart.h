// The chart as text: the rows exactly as regular print writes them, in strips.
#pragma once

#include <string>

#include "render/drawn_chart.h"

namespace zt::render {

// width 0: one strip as wide as the chart. cp437: the bytes zt-timeline writes to a file when
// the print question is answered with no printer codes, left margin 0 and this width (line
// ends from the options file); otherwise UTF-8 with LF line ends, strips parted by an empty
// line instead of a form feed.
std::string TextChart(const DrawnChart& drawn, int width, bool cp437);

}  // namespace zt::render
