// The chart as text: 200 rows of exactly 600 characters written in place, with R (the last row
// written) and L (the columns in use), which travel together to the output stage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt::chart {

inline constexpr int kChartRowCount = 200;  // rows held
inline constexpr int kChartWidth = 600;     // characters per row
inline constexpr int kLastChartRow = 199;   // no row above this is ever written

class ChartRows {
 public:
  ChartRows() { Clear(); }

  // Every row back to 600 blanks.
  void Clear();
  // Writes text from column col of row (both from 1). What falls outside columns 1-600 is cut
  // off, so a mark computed beyond the row's end is simply left out.
  void Write(int row, int col, std::string_view text);
  void Put(int row, int col, unsigned char c);
  // Row 1-200, always 600 characters.
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  unsigned char At(int row, int col) const {
    return static_cast<unsigned char>(Row(row)[static_cast<std::size_t>(col - 1)]);
  }

 private:
  std::vector<std::string> rows_ = std::vector<std::string>(kChartRowCount);
};

// The finished chart as the output stage receives it.
struct Chart {
  ChartRows rows;
  int R = 0;  // last chart row written, at most 199
  int L = 0;  // line length: the output prints columns 1 to L
};

}  // namespace zt::chart
