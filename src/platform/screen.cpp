// The cell model of the text screen.
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zt::platform {

void Screen::Locate(int row, int col) {
  cursor_.row = std::clamp(row, 1, kScreenRows);
  cursor_.col = std::clamp(col, 1, kScreenCols);
}

void Screen::SetColour(int ink, int paper) {
  paper_ = paper;
  int p = paper & 0x0F;
  int i = ink;
  bool blink = false;
  if (i > 15) {
    i -= 16;
    blink = true;
  }
  attr_ = static_cast<unsigned char>((blink ? 0x80 : 0) | ((p & 0x07) << 4) | (i & 0x0F));
  // A bright paper (8-15) cannot be shown without giving up blink; the system keeps the
  // low three bits, as the text mode does with blink enabled.
}

void Screen::ScrollUp() {
  // Rows 1-24 scroll; row 25 keeps its text.
  std::copy(cells_.begin() + kScreenCols, cells_.begin() + 24 * kScreenCols, cells_.begin());
  std::fill(cells_.begin() + 23 * kScreenCols, cells_.begin() + 24 * kScreenCols, Cell{' ', attr_});
}

void Screen::LineEnd() {
  cursor_.col = 1;
  if (cursor_.row >= 24) {
    // Rows 1-24 scroll. A line ended on row 25 (a status line) continues on row 24, so text
    // printed after a status message stays readable instead of overwriting it.
    ScrollUp();
    cursor_.row = 24;
  } else {
    ++cursor_.row;
  }
}

void Screen::Print(std::string_view text) {
  // A text that fits on a line but not in what is left of this one starts on the next line,
  // as the system's PRINT does; a longer one simply wraps.
  if (text.size() <= static_cast<std::size_t>(kScreenCols) &&
      text.size() > static_cast<std::size_t>(kScreenCols - cursor_.col + 1)) {
    LineEnd();
  }
  for (char c : text) {
    cells_[Index(cursor_.row, cursor_.col)] = Cell{static_cast<unsigned char>(c), attr_};
    if (cursor_.col < kScreenCols) {
      ++cursor_.col;
    } else {
      LineEnd();
    }
  }
}

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_});
  cursor_.row = cursor_.col = 1;
}

void Screen::Beep() {
  ++beeps_;
  if (backend_) backend_->Beep();
}

void Screen::SaveImage(ScreenImage& image) const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    image[2 * i] = cells_[i].ch;
    image[2 * i + 1] = cells_[i].attr;
  }
}

void Screen::RestoreImage(const ScreenImage& image) {
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = Cell{image[2 * i], image[2 * i + 1]};
}

void Screen::Present() {
  if (!backend_) return;
  backend_->Show(cells_, cursor_);
  presented_ = now_();
}

void Screen::PresentIfDue() {
  if (!backend_) return;
  const auto now = now_();
  if (now - presented_ < kProgressInterval) return;
  backend_->Show(cells_, cursor_);
  presented_ = now;
}

std::string Screen::RowText(int row) const {
  std::string out;
  for (int c = 1; c <= kScreenCols; ++c) out += static_cast<char>(cells_[Index(row, c)].ch);
  return out;
}

std::string Screen::Snapshot() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row = RowText(r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += Cp437ToUtf8(row);
    if (r < kScreenRows) out += '\n';
  }
  return out;
}

}  // namespace zt::platform
