// The chart as a table: one record per chart row, in CSV or JSON (UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "render/drawn_chart.h"

namespace zt::render {

// Columns: kind (person/event), code, number (Ahnentafel), generation, name, birth, death (the
// texts as stored), start_year, end_year (the years the chart uses, empty for none), living.
// A text from the data that begins with =, +, -, @, a tab or a CR is written with a leading '
// so that no spreadsheet takes it for a formula.
std::string CsvChart(const DrawnChart& drawn);
// {"person": ..., "code": ..., "date": ..., "rows": [ one object per row, the same fields ]}
std::string JsonChart(const DrawnChart& drawn);

// A UTF-8 text as a JSON string, quotes included.
std::string JsonString(std::string_view utf8);

}  // namespace zt::render
