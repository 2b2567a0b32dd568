// The chart of accented characters (codes 127-168 with their decimal codes) that Alt+F2 shows
// over any field, kept in the program as a screen description for the painter.
#pragma once

#include <string>

#include "toolkit/painter.h"

namespace zt {

// The chart's screen description: 29 columns by 16 rows, default place row 1, column 3,
// colour slots with its own table, characters in marker runs, attributes in high-bit runs.
const std::string& CharacterChartDescription();

// Draws the chart with its drop shadow where it does not hide the cursor: at the left when
// the cursor stands right of column 40, else at the right.
bool DrawCharacterChart(Painter& painter, int edit_col);

}  // namespace zt
