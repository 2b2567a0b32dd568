// The 80x25 text screen of cells: CP437 byte and DOS attribute per cell, a cursor, ink and
// paper, printing with wrap and scroll. The cell model is the same for every front end; a
// ScreenBackend (the terminal, or nothing in tests) is told when the picture should be shown.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

struct Cell {
  unsigned char ch = ' ';     // CP437 character code
  unsigned char attr = 0x07;  // paper * 16 + ink; bit 7 = blink
  bool operator==(const Cell&) const = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;
inline constexpr std::size_t kScreenImageBytes = kScreenRows * kScreenCols * 2;  // 4000
// The blanks that clear a line of prompts and messages: columns 1 to 78, so that a line
// cleared at the bottom row never scrolls the screen.
inline constexpr std::string_view kBlankLine =
    "                                                                              ";
static_assert(kBlankLine.size() == 78);

// The 4000-byte image of video memory: character then attribute for each cell, row by row.
using ScreenImage = std::array<unsigned char, kScreenImageBytes>;

struct CursorState {
  int row = 1, col = 1;  // 1-based
  bool visible = false;
  int top = 6, bottom = 7;  // scan lines: a bar from top to bottom of the cell
};

// What shows the cells to a person. The terminal implements it; tests use none.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  virtual void Show(const std::vector<Cell>& cells, const CursorState& cursor) = 0;
  virtual void Beep() = 0;
  virtual bool Monochrome() const { return false; }
};

class Screen {
 public:
  explicit Screen(ScreenBackend* backend = nullptr) : backend_(backend) { Clear(); }
  void AttachBackend(ScreenBackend* backend) { backend_ = backend; }

  // Cursor, 1-based. Positions outside the screen are clamped.
  void Locate(int row, int col);
  int Row() const { return cursor_.row; }
  int Col() const { return cursor_.col; }
  void SetCursorVisible(bool visible) { cursor_.visible = visible; }
  void SetCursorShape(int top, int bottom) { cursor_.top = top, cursor_.bottom = bottom; }
  const CursorState& Cursor() const { return cursor_; }

  // Colour numbers 0-15; an ink above 15 blinks (ink - 16 with the blink bit).
  void SetColour(int ink, int paper);
  void SetColour(int ink) { SetColour(ink, paper_); }
  unsigned char Attribute() const { return attr_; }

  // Prints CP437 bytes at the cursor in the current attribute. A text of at most 80 bytes that
  // does not fit in the rest of the row starts on the next one; a text reaching column 80
  // continues on the next row; past row 24 the rows 1-24 scroll up and row 25 keeps its text.
  void Print(std::string_view text);
  // The line end of printed output: cursor to column 1 of the next row, scrolling on row 24.
  void LineEnd();
  // Prints at (row, col) without moving the rest: the common "LOCATE then PRINT ;" form.
  void PrintAt(int row, int col, std::string_view text) {
    Locate(row, col);
    Print(text);
  }
  // Every cell blank in the current attribute; cursor to 1,1.
  void Clear();
  void Beep();

  Cell At(int row, int col) const { return cells_[Index(row, col)]; }
  void Put(int row, int col, Cell cell) { cells_[Index(row, col)] = cell; }
  void SetAttrAt(int row, int col, unsigned char attr) { cells_[Index(row, col)].attr = attr; }

  void SaveImage(ScreenImage& image) const;
  void RestoreImage(const ScreenImage& image);

  bool Monochrome() const { return backend_ && backend_->Monochrome(); }

  // Hands the current picture to the backend; called when the program waits for a person.
  void Present();
  // Long work calls this as it goes: the picture is handed on when the last one is older than
  // kProgressInterval, so a person sees the work moving, and otherwise it costs a clock read.
  void PresentIfDue();
  using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
  // The clock of PresentIfDue (the steady clock unless a test gives its own).
  void SetTimeSource(TimeSource now) { now_ = std::move(now); }
  static constexpr std::chrono::milliseconds kProgressInterval{50};

  // The text of one row (80 CP437 bytes) and of the whole screen, for tests and diagnostics.
  std::string RowText(int row) const;
  // All 25 rows converted to UTF-8, trailing blanks removed, joined by newlines.
  std::string Snapshot() const;
  int Beeps() const { return beeps_; }

 private:
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  }
  void ScrollUp();

  ScreenBackend* backend_;
  std::vector<Cell> cells_ = std::vector<Cell>(kScreenRows * kScreenCols);
  CursorState cursor_;
  int paper_ = 0;
  unsigned char attr_ = 0x07;
  int beeps_ = 0;
  TimeSource now_ = [] { return std::chrono::steady_clock::now(); };
  std::chrono::steady_clock::time_point presented_{};  // when the picture was last handed on
};

}  // namespace zt::platform
