// Consistency checks of a drawn chart, from the years the chart uses: what a genealogist would
// want to look at again before trusting a line.
#pragma once

#include <vector>

#include "render/drawn_chart.h"

namespace zt::render {

// Death before birth; a parent under 12 or over 70 at the child's birth; a child born after
// its mother's death or more than a year after its father's; a lifespan over 110 years (or a
// life still open after 110); and each person reached along several lines (pedigree
// collapse), named once with every number. Each warning marks the row it concerns (the first
// row of a collapsed person).
std::vector<ChartWarning> CheckChart(const DrawnChart& drawn);

}  // namespace zt::render
