// The screen viewer: an 80-column window onto the chart rows with the year scale fixed at the
// top, moved with the four arrow keys until Esc is pressed.
#pragma once

#include <string_view>

#include "chart/chart_rows.h"

namespace zt::platform {
class Keyboard;
class Screen;
}  // namespace zt::platform

namespace zt::chart {

class ScreenViewer {
 public:
  static constexpr int kStep = 20;  // columns moved by one left or right key

  ScreenViewer(platform::Screen& screen, platform::Keyboard& keyboard)
      : screen_(screen), keyboard_(keyboard) {}

  // Shows the chart until Esc. The screen is cleared on entry.
  void Run(const Chart& chart);

 private:
  int WindowStart() const { return viewColumn_ > 5 ? viewColumn_ - 5 : viewColumn_; }
  // The 80 characters of a chart row from the window start (fewer near the row's end).
  std::string_view Slice(int row) const;
  void Redraw();
  void ScrollDown();
  void ScrollUp();

  platform::Screen& screen_;
  platform::Keyboard& keyboard_;
  const Chart* chart_ = nullptr;
  int viewColumn_ = 1;  // horizontal position
  int viewTop_ = 1;     // chart row shown highest in the scrolling area
  int viewBottom_ = 1;  // chart row shown lowest
};

}  // namespace zt::chart
