// The screen painter: boxes drawn from compact screen descriptions (size, optional colour
// table, a character stream and an attribute stream) with an optional drop shadow, the
// program's colour table, and the save and restore of the screen under a box.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/screen.h"
#include "toolkit/options.h"

namespace zt {

// Layout of a screen description (numbers of two bytes are little-endian):
//   0 top row, 1 left column (used when the caller passes 0), 2 width, 3 height,
//   4 colour-table flag (0: real attributes; else slot numbers 1-20 and a 20-byte table at 5),
//   then the character stream and the attribute stream, each: method byte, 16-bit count of
//   the bytes that follow, data.
namespace description {
inline constexpr int kCopy = 0;         // count bytes as they are
inline constexpr int kHighBitRuns = 1;  // byte >= 128 then n: (byte - 128) n times
inline constexpr int kMarkerRuns = 2;   // 16-bit marker first; marker, n, value = value n times
inline constexpr std::size_t kHeaderBytes = 5;
inline constexpr std::size_t kTableBytes = 20;
}  // namespace description

// Where the last box went, screen rows and columns from 1.
struct PaintedBox {
  int top = 0, left = 0, bottom = 0, right = 0;
};

class Painter {
 public:
  explicit Painter(platform::Screen& screen) : screen_(screen) {}

  // Resets the painter's view of the display; the screen of cells needs no detection.
  void PainterInit(int /*video_segment*/) {
    use_program_colours_ = false;
    shadow_on_ = false;
  }
  void SetPainterColours(const ColourSlots& slots) { colours_ = slots; }
  void UseProgramColours(bool on) { use_program_colours_ = on; }
  bool UsingProgramColours() const { return use_program_colours_; }
  const ColourSlots& Colours() const { return colours_; }
  platform::Screen& Target() { return screen_; }

  // The drop shadow of the boxes painted from now on: character 0 changes attributes only.
  void ShadowOn(unsigned char character, unsigned char attribute) {
    shadow_on_ = true;
    shadow_char_ = character;
    shadow_attr_ = attribute;
  }
  void ShadowOff() { shadow_on_ = false; }

  // Draws the described box with its top-left cell at (row, col); 0 takes the description's
  // default. False, with nothing drawn, when the description does not hold the cells it
  // claims. Cells that would fall off the screen are left out.
  [[nodiscard]] bool PaintScreen(int row, int col, std::string_view description);
  const PaintedBox& LastBox() const { return last_box_; }

  // Copies the first bytes of the 4000-byte screen image (character, attribute per cell) into
  // the buffer, or back from it; at most the buffer's size and the image's.
  void SaveScreen(std::span<unsigned char> buffer) const;
  void RestoreScreen(std::span<const unsigned char> buffer);

 private:
  static constexpr int kShadowWidth = 2;  // columns of shadow right of the box

  platform::Screen& screen_;
  ColourSlots colours_{};
  bool use_program_colours_ = false;
  bool shadow_on_ = false;
  unsigned char shadow_char_ = 0;
  unsigned char shadow_attr_ = 0;
  PaintedBox last_box_;
};

}  // namespace zt
