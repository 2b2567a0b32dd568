// Scan codes of the Alt combinations.
#include "platform/keyboard.h"

#include <string_view>

namespace zt::platform::scan {

// Maps a character to its Alt scan code by keyboard position, folding lower case first: a letter's
// index in its row is added to that row's first code, and a character in no row gives 0.
unsigned char AltLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  constexpr std::string_view kRow1 = "QWERTYUIOP", kRow2 = "ASDFGHJKL", kRow3 = "ZXCVBNM";
  // 'e' becomes 'E', index 2 here, so 18.
  if (auto i = kRow1.find(letter); i != std::string_view::npos)
    return static_cast<unsigned char>(16 + i);
  if (auto i = kRow2.find(letter); i != std::string_view::npos)
    return static_cast<unsigned char>(30 + i);
  if (auto i = kRow3.find(letter); i != std::string_view::npos)
    return static_cast<unsigned char>(44 + i);
  return 0;
}

unsigned char AltDigit(char digit) {
  if (digit >= '1' && digit <= '9') return static_cast<unsigned char>(120 + (digit - '1'));
  // Counting from '1' would give 119, which is kCtrlHome.
  if (digit == '0') return 129;
  if (digit == '-') return 130;
  if (digit == '=') return 131;
  return 0;
}

}  // namespace zt::platform::scan
