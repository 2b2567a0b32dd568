// Consistency checks of a drawn chart, from the years the chart uses: what a genealogist would
// want to look at again before trusting a line, and the years no life can hold.
#pragma once

#include <set>
#include <vector>

#include "render/drawn_chart.h"

namespace zt::render {

// Death before birth; a parent under 12 or over 70 at the child's birth; a child born after
// its mother's death or more than a year after its father's; a lifespan over 110 years (or a
// life still open after 110); and each person reached along several lines (pedigree
// collapse), named once with every number. Each warning marks the row it concerns (the first
// row of a collapsed person).
//
// Impossible, each year named once with the first reason found: a death after the current
// year; a life over 120 years (the birth, unless it agrees with a parent's or child's birth,
// then the death); a child born before a parent (the child's birth, the earlier of the two:
// the one that could stretch the scale); a birth more than 200 years, and more than 100 a
// generation, before the nearest dated descendant on the chart.
std::vector<ChartWarning> CheckChart(const DrawnChart& drawn);

// The years the warnings call impossible.
std::set<chart::PersonYear> ImpossibleYears(const std::vector<ChartWarning>& warnings);

}  // namespace zt::render
