// The chart as text: 200 rows (a batch chart may ask for more) of exactly 600 characters written
// in place, with R (the last row written) and L (the columns in use), which travel together to
// the output stage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::chart {

inline constexpr int kChartRowCount = 200;    // rows held by the interactive chart
inline constexpr int kChartWidth = 600;       // characters per row
inline constexpr int kLastChartRow = 199;     // no row above this is ever written
inline constexpr int kMostChartRows = 10000;  // the most a batch chart may hold

class ChartRows {
 public:
  // count rows, clamped to 3..kMostChartRows; the last one only ever holds dots.
  explicit ChartRows(int count = kChartRowCount);

  // Every row back to 600 blanks.
  void Clear();
  // Keeps rows 1 to count (at least 3): what a chart sized for the most needs once drawn.
  void Keep(int count);
  // Writes text from column col of row (both from 1). What falls outside columns 1-600 is cut
  // off, so a mark computed beyond the row's end is simply left out.
  void Write(int row, int col, std::string_view text);
  void Put(int row, int col, unsigned char c);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The last row a life may be drawn in.
  int LastRow() const { return RowCount() - 1; }
  // Row 1-RowCount(), always 600 characters.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  unsigned char At(int row, int col) const {
    return static_cast<unsigned char>(Row(row)[static_cast<std::size_t>(col - 1)]);
  }

 private:
  std::vector<std::string> rows_;
};

// The finished chart as the output stage receives it.
struct Chart {
  ChartRows rows;
  int R = 0;  // last chart row written, at most rows.LastRow()
  int L = 0;  // line length: the output prints columns 1 to L
};

}  // namespace zt::chart
