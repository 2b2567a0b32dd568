// An interpreter of Epson ESC/P printer streams: what a dot-matrix printer would put on paper,
// as pages of dots, with the bit-image lines and text bytes it decoded, so that a stream can be
// checked by what it prints rather than by its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::preview {

// Positions on a page: x in 1/720 inch from the left edge of the print line, y in 1/1080 inch
// from the top of the sheet. Every density and line-spacing unit of both printer kinds is a
// whole number of these (1/60 ... 1/360 across; 1/60, 1/72, 1/180, 1/216 down).
inline constexpr int kUnitsPerInchX = 720;
inline constexpr int kUnitsPerInchY = 1080;

enum class PrinterKind {
  kNinePin,        // ESC 3 n is n/216 inch, ESC A n is n/72, 8-dot graphics 1/72 apart
  kTwentyFourPin,  // ESC 3 n is n/180 inch, ESC A n is n/60, 8-dot graphics 1/60 apart
};

struct PaperSettings {
  PrinterKind kind = PrinterKind::kNinePin;
  std::int64_t width = 8 * kUnitsPerInchX + kUnitsPerInchX / 2;  // 8.5 inch
  std::int64_t length = 11 * kUnitsPerInchY;                     // 11 inch sheets
  int text_pitch = kUnitsPerInchX / 10;                          // 10 characters per inch
  int max_pages = 10000;  // a stream that feeds more sheets than this is cut there
  // What one sheet may hold: a full sheet at the finest density has about 6 million places,
  // so no real chart comes near; a hostile stream that overstrikes without end stops here.
  std::size_t max_dots_per_page = 8'000'000;
  std::size_t max_text_per_page = 1'000'000;
};

struct Dot {
  std::int64_t x = 0;  // left edge of the dot column
  std::int64_t y = 0;  // top of the dot
  int size = 0;        // pin pitch in 1/1080 inch: 15 (9-pin), 18 or 6 (24-pin)
  bool operator==(const Dot&) const = default;
};

struct TextMark {
  std::int64_t x = 0, y = 0;  // where the character cell starts (y: the top of the line)
  unsigned char byte = 0;     // the character as sent (a blank too)
};

struct Page {
  std::vector<Dot> dots;       // sorted by (y, x), each place once (struck twice or not)
  std::vector<TextMark> text;  // in the order sent
  bool HasDot(std::int64_t x, std::int64_t y) const;
  bool Empty() const { return dots.empty() && text.empty(); }
};

// One bit-image command as decoded.
struct GraphicsLine {
  int page = 0;                        // index into Printout::pages
  std::int64_t x = 0, y = 0;           // where its first column starts; y is its top pin
  char command = 0;                    // 'K', 'L', 'Y', 'Z' or '*'
  int mode = -1;                       // m of ESC * (-1 for the others)
  int dpi = 0;                         // columns per inch across
  int pins = 0;                        // 8 or 24
  int column_width = 0;                // 720 / dpi
  int declared_columns = 0;            // nL + 256 nH
  std::vector<std::uint32_t> columns;  // one per column, top pin in the highest bit
  bool cut_short = false;              // the stream ended before all its columns came
};

struct Printout {
  std::vector<Page> pages;  // every sheet up to the last one that has something on it
  std::vector<GraphicsLine> lines;
  bool cut_short = false;    // the stream ended inside a command
  bool page_limit = false;   // more sheets than PaperSettings::max_pages were fed
  int crowded_pages = 0;     // sheets whose dots or characters past the limits were left out
  int unknown_commands = 0;  // ESC codes passed over
  std::int64_t final_y = 0;  // the vertical position on the last sheet when it ended
};

// Runs the whole stream. Never fails: an unknown ESC code is passed over with its command
// byte (and the parameters of the codes whose length is known), a stream cut short keeps what
// came before.
Printout Interpret(std::string_view stream, const PaperSettings& paper = {});

// The same, handing each sheet over as soon as the stream has moved past it (in order, empty
// sheets between others included), so that only one sheet is held at a time. The result then
// has no pages and no graphics lines, only the flags and counts.
using PageSink = std::function<void(Page&&)>;
Printout Interpret(std::string_view stream, const PaperSettings& paper, const PageSink& sink);

}  // namespace zt::preview
