// The sideways letters: SIDEWAYS.DTA looked up in the current folder, then in the data folder,
// and read whole into the glyph table of one sideways print; and the character-to-glyph rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileutil/working_files.h"

namespace zt::platform {
class Clock;
class Dos;
class Keyboard;
class Screen;
}  // namespace zt::platform

namespace zt::chart {

inline constexpr int kGlyphCount = 148;
inline constexpr int kGlyphBytes = 11;
inline constexpr int kLetterFileSize = kGlyphCount * kGlyphBytes;  // 1628
inline constexpr int kShortestLetterFile = 1600;
inline constexpr int kFirstBoxGlyph = 137;  // glyphs 137-147 are the box-drawing pieces

// The glyph of a chart character (CP437 code): 32-168 give 0-136, the eleven single-line box
// pieces 137-147, every other code the blank glyph 0.
int GlyphOf(unsigned char c);
inline bool IsBoxGlyph(int glyph) {
  return glyph >= kFirstBoxGlyph && glyph < kGlyphCount;
}

class LetterFile {
 public:
  // The screen, keyboard and clock of the loading message and of the question when the file
  // is missing; the DOS layer the file is read through.
  struct Services {
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    platform::Clock& clock;
    platform::Dos& dos;
  };

  LetterFile(Services platform, std::string DataPath);

  // Shows the loading message, finds the file and reads it into the glyph table. On false the
  // user has seen why (missing, or too short) and the chart request ends.
  [[nodiscard]] bool Load();

  // Byte j (1-11) of glyph g (0-147): one dot column, bit 7 the top pin.
  unsigned char Byte(int g, int j) const {
    return Table[static_cast<std::size_t>(kGlyphBytes * g + j - 1)];
  }

  // File bytes 1-1628 at indices 0-1627. A file of 1600-1627 bytes leaves its missing bytes 0:
  // the last glyphs then lose dot columns instead of taking stray dots.
  std::array<std::uint8_t, kLetterFileSize> Table{};

 private:
  Services platform_;    // the part of the platform the letter file uses
  std::string DataPath;  // folder prefix of the database files, "" = the current folder
};

}  // namespace zt::chart
