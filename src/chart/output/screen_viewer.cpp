// The screen viewer.
#include "chart/output/screen_viewer.h"

#include <algorithm>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace zt::chart {
namespace {

constexpr std::string_view kPrompt = "Use arrow keys to shift LEFT RIGHT UP DOWN,  ESC to quit";
constexpr int kWidth = platform::kScreenCols;
// The position is a 16-bit number; further right arrows stop adding once it would leave that
// range (the window is then long past the chart's last column anyway).
constexpr int kMaxViewColumn = 32767;

platform::Key WaitForKey(platform::Screen& screen, platform::Keyboard& keyboard) {
  for (;;) {
    screen.Present();
    if (auto key = keyboard.Poll()) return *key;
    keyboard.Idle(50);
  }
}

}  // namespace

std::string_view ScreenViewer::Slice(int row) const {
  const std::string& text = chart_->rows.Row(row);
  const auto start = static_cast<std::size_t>(WindowStart() - 1);
  if (start >= text.size()) return {};
  return std::string_view(text).substr(start, kWidth);
}

void ScreenViewer::Redraw() {
  const int R = chart_->R;
  if (R < viewTop_) viewTop_ = R;
  screen_.PrintAt(1, 1, Slice(1));
  screen_.PrintAt(2, 1, Slice(2));
  if (viewBottom_ < 1) viewBottom_ = 1;
  int screen_row = 3;
  for (int r = viewTop_; r >= viewBottom_ && screen_row <= 23; --r, ++screen_row) {
    screen_.PrintAt(screen_row, 1, Slice(r));
  }
  screen_.PrintAt(25, 2, kPrompt);
}

void ScreenViewer::ScrollDown() {
  if (viewBottom_ <= 1) return;
  const int d = viewBottom_ > 5 ? 5 : viewBottom_ - 1;
  viewBottom_ -= d;
  viewTop_ = viewBottom_ + 20;
  // Each new row is written on row 24 and its line end scrolls rows 1-24 up by one; a row of
  // the full 80 characters ends its line by itself on the last column.
  screen_.Locate(24, 1);
  for (int r = viewBottom_ + d - 1; r >= viewBottom_; --r) {
    const std::string_view text = Slice(r);
    screen_.Print(text);
    if (text.size() < static_cast<std::size_t>(kWidth)) screen_.LineEnd();
  }
  // The header rows scrolled away: write them again, blank-padded so that no scrolled text
  // stays beside a header that ends early.
  std::string header(Slice(1));
  header.resize(kWidth, ' ');
  screen_.PrintAt(1, 1, header);
  header.assign(Slice(2));
  header.resize(kWidth, ' ');
  screen_.PrintAt(2, 1, header);
}

void ScreenViewer::ScrollUp() {
  const int R = chart_->R;
  if (R > viewBottom_) {
    viewBottom_ += 5;
    viewTop_ = viewBottom_ + 20;
    if (viewTop_ > R) {
      viewTop_ = R;
      viewBottom_ = std::max(R - 20, 1);
    }
  }
  screen_.Clear();
  Redraw();
}

void ScreenViewer::Run(const Chart& chart) {
  chart_ = &chart;
  viewColumn_ = 1;
  viewTop_ = chart.R;
  viewBottom_ = std::max(chart.R - 20, 1);
  screen_.Clear();
  Redraw();
  for (;;) {
    const platform::Key key = WaitForKey(screen_, keyboard_);
    if (!key.Extended() && key.code == 27) break;
    if (viewColumn_ < 2) viewColumn_ = 0;
    // Only the scan code of a cursor key counts, so the capital letters with the same codes
    // (M, K, P, H) move the window too.
    const unsigned char code = key.Extended() ? key.scan : key.code;
    if (code == platform::scan::kRight) {
      if (viewColumn_ <= kMaxViewColumn - kStep) viewColumn_ += kStep;
      screen_.Clear();
      Redraw();
    } else if (code == platform::scan::kLeft) {
      viewColumn_ -= kStep;
      if (viewColumn_ < 5) viewColumn_ = 1;
      screen_.Clear();
      Redraw();
    } else {
      if (viewColumn_ == 0) viewColumn_ = 1;
      if (code == platform::scan::kDown) {
        ScrollDown();
      } else if (code == platform::scan::kUp) {
        ScrollUp();
      }
    }
  }
  chart_ = nullptr;
}

}  // namespace zt::chart
