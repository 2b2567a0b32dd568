// The chart rows.
#include "chart/chart_rows.h"

#include <algorithm>

namespace zt::chart {

ChartRows::ChartRows(int count)
    : rows_(static_cast<std::size_t>(std::clamp(count, 3, kMostChartRows))) {
  // The rows start as empty strings; this gives each the 600 blanks that Write and Put index into
  // without growing them.
  Clear();
}

void ChartRows::Keep(int count) {
  const auto keep = static_cast<std::size_t>(std::max(count, 3));
  // Only shrinks: a count at or above RowCount() changes nothing, and Keep(1) leaves three rows.
  if (keep < rows_.size()) rows_.resize(keep);
}

void ChartRows::Clear() {
  for (auto& row : rows_) row.assign(kChartWidth, ' ');
}

void ChartRows::Write(int row, int col, std::string_view text) {
  if (row < 1 || row > RowCount()) return;
  std::string& target = rows_[static_cast<std::size_t>(row - 1)];
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Columns are compared as long long so that a far-off column cannot overflow.
    const long long c = static_cast<long long>(col) + static_cast<long long>(i);
    // Text starting left of column 1 loses only its head: "abc" at col -1 puts just 'c' in column
    // 1.
    if (c < 1) continue;
    if (c > kChartWidth) break;
    target[static_cast<std::size_t>(c - 1)] = text[i];
  }
}

void ChartRows::Put(int row, int col, unsigned char c) {
  // A row or column of 0 would wrap to a huge index in the subtractions below.
  if (row < 1 || row > RowCount() || col < 1 || col > kChartWidth) return;
  rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] =
      static_cast<char>(c);
}

}  // namespace zt::chart
