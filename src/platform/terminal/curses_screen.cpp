// Drawing the cells with ncursesw; curses sends only what changed since the last refresh.
#include "platform/terminal/curses_screen.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace zt::platform::terminal {

CursesScreen::CursesScreen(TerminalFeatures features, int out_fd)
    : features_(features),
      out_fd_(out_fd),
      wanted_(kScreenRows * kScreenCols),
      shown_(kScreenRows * kScreenCols) {
  for (const ColourPair& p : PairsToDefine(features_.depth)) {
    init_pair(static_cast<short>(p.pair), static_cast<short>(p.ink), static_cast<short>(p.paper));
  }
  Refit();
}

void CursesScreen::WriteRaw(const std::string& bytes) const {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = write(out_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that is gone cannot be told anything
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void CursesScreen::Refit() {
  if (detached_) return;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  too_small_ = LINES < kScreenRows || COLS < kScreenCols;
  werase(stdscr);
  clearok(curscr, TRUE);
  full_redraw_ = true;
  shown_visible_ = -1;  // the terminal's cursor state is unknown after a resize or a pause
  shown_shape_ = -1;
  Draw();
}

void CursesScreen::OnResize() {
  Refit();
}

void CursesScreen::Show(const std::vector<Cell>& cells, const CursorState& cursor) {
  if (cells.size() == wanted_.size()) wanted_ = cells;
  cursor_ = cursor;
  if (!detached_) Draw();
}

void CursesScreen::Beep() {
  if (!detached_) beep();
}

void CursesScreen::PutCell(int row, int col, Cell cell) {
  CellStyle style = StyleForAttribute(cell.attr, features_.depth);
  attr_t attrs = A_NORMAL;
  if (style.bold) attrs |= A_BOLD;
  if (style.blink) attrs |= A_BLINK;
  if (style.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {features_.characters[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(style.pair), nullptr);
  // The bottom right cell of a terminal of exactly 80 x 25 reports an error (the cursor
  // cannot move past it) although the character is placed.
  (void)mvwadd_wch(stdscr, row, col, &cc);
}

void CursesScreen::Blank() {
  wattrset(stdscr, A_NORMAL);
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  wmove(stdscr, std::max(0, LINES - 1), 0);
  wnoutrefresh(stdscr);
  doupdate();
  // The picture must be drawn whole again if the terminal is taken back.
  full_redraw_ = true;
}

void CursesScreen::DrawTooSmall() {
  werase(stdscr);
  std::string_view message = kTooSmallMessage;
  int width = std::max(1, COLS);
  // Broken at blanks into lines that fit, the whole block centred.
  std::vector<std::string_view> lines;
  while (!message.empty()) {
    std::size_t take = message.size();
    if (take > static_cast<std::size_t>(width)) {
      std::size_t blank = message.rfind(' ', static_cast<std::size_t>(width));
      take =
          blank == std::string_view::npos || blank == 0 ? static_cast<std::size_t>(width) : blank;
    }
    lines.push_back(message.substr(0, take));
    message.remove_prefix(take);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  }
  int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    int left = std::max(0, (width - static_cast<int>(lines[i].size())) / 2);
    mvwaddnstr(stdscr, top + static_cast<int>(i), left, lines[i].data(),
               static_cast<int>(lines[i].size()));
  }
  if (shown_visible_ != 0) {
    curs_set(0);
    shown_visible_ = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesScreen::Draw() {
  if (too_small_) {
    DrawTooSmall();
    return;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
      if (full_redraw_ || wanted_[i] != shown_[i]) PutCell(row, col, wanted_[i]);
    }
  }
  shown_ = wanted_;
  full_redraw_ = false;

  int visible = cursor_.visible ? 1 : 0;
  bool visibility_changed = visible != shown_visible_;
  if (visibility_changed) {
    curs_set(visible);
    shown_visible_ = visible;
  }
  wmove(stdscr, std::clamp(cursor_.row, 1, kScreenRows) - 1,
        std::clamp(cursor_.col, 1, kScreenCols) - 1);
  wnoutrefresh(stdscr);
  doupdate();

  if (features_.cursor_shapes && visible) {
    int shape = CursorShapeCode(cursor_.top, cursor_.bottom);
    // Showing the cursor may reset its style (xterm's cnorm stops the blinking): send again.
    if (shape != shown_shape_ || visibility_changed) {
      WriteRaw("\x1b[" + std::to_string(shape) + " q");
      shown_shape_ = shape;
    }
  }
}

}  // namespace zt::platform::terminal
