// The screen backend on ncursesw: the 80 x 25 cells at the top left of the terminal,
// CP437 shown in the locale's character set, DOS attributes as colours, the cursor shape by
// DECSCUSR. A terminal below 80 x 25 gets a request to grow instead, and the picture comes
// back when it has grown.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal/cell_style.h"
#include "platform/terminal/screen_locale.h"
#include "platform/terminal/terminal_input.h"

namespace zt::platform::terminal {

struct TerminalFeatures {
  ColourDepth depth = ColourDepth::kNone;
  // What each CP437 byte is drawn as in the locale's character set.
  ShownCharacters characters = CharactersShowing([](char32_t) { return true; });
  bool cursor_shapes = false;  // DECSCUSR is understood
};

class CursesScreen final : public ScreenBackend, public ResizeListener {
 public:
  // Needs the curses screen set up already; out_fd is where raw control strings go.
  CursesScreen(TerminalFeatures features, int out_fd);

  void Show(const std::vector<Cell>& cells, const CursorState& cursor) override;
  void Beep() override;
  bool Monochrome() const override { return features_.depth == ColourDepth::kNone; }

  void OnResize() override;
  bool Usable() const override { return !too_small_; }

  // After the terminal is given back: nothing is drawn any more.
  void Detach() { detached_ = true; }

  // Before the terminal is given back: every cell blank in the terminal's own colours and the
  // cursor on the last line, which is what stays on a terminal without an alternate screen.
  void Blank();

  // Takes the terminal's present size (at start and after a resize) and redraws everything.
  void Refit();

 private:
  void Draw();
  void DrawTooSmall();
  void PutCell(int row, int col, Cell cell);
  void WriteRaw(const std::string& bytes) const;

  TerminalFeatures features_;
  int out_fd_;
  bool detached_ = false;
  bool too_small_ = false;
  bool full_redraw_ = true;   // the terminal does not hold shown_ (start, resize)
  std::vector<Cell> wanted_;  // the picture last given to Show
  std::vector<Cell> shown_;   // what the curses window holds
  CursorState cursor_;        // the cursor last given to Show
  int shown_visible_ = -1;    // cursor visibility sent to the terminal, -1 unknown
  int shown_shape_ = -1;      // DECSCUSR code sent, -1 none
};

// The message shown on a terminal that is too small.
inline constexpr const char* kTooSmallMessage =
    "Please make the terminal at least 80 columns by 25 rows";

}  // namespace zt::platform::terminal
