// The keyboard as the system reads it: one key at a time without echo, a one-byte character
// code or a zero byte followed by the extended scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zt::platform {

struct Key {
  unsigned char code = 0;  // character code (CP437); 0 for an extended key
  unsigned char scan = 0;  // extended scan code when code is 0
  bool Extended() const { return code == 0; }
  bool operator==(const Key&) const = default;
  static Key Char(unsigned char c) { return Key{c, 0}; }
  static Key Ext(unsigned char s) { return Key{0, s}; }
};

// Extended scan codes the program acts on.
namespace scan {
inline constexpr unsigned char kShiftTab = 15, kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63,
                               kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68, kHome = 71,
                               kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                               kPgDn = 81, kIns = 82, kDel = 83, kCtrlF3 = 96, kAltF2 = 105,
                               kAltF10 = 113, kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117,
                               kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;
// Alt+letter scan codes follow the keyboard rows: Q=16 .. P=25, A=30 .. L=38, Z=44 .. M=50.
unsigned char AltLetter(char letter);  // 0 when not a letter
// Alt+1 .. Alt+9 are 120-128, Alt+0 129, Alt+- 130, Alt+= 131.
unsigned char AltDigit(char digit);
}  // namespace scan

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key if one is waiting; never blocks.
  virtual std::optional<Key> Poll() = 0;
  // Waits up to the given time for input to arrive (a key, a mouse report, a resize); lets
  // an idle loop sleep instead of spinning. Returns at once when input is waiting.
  virtual void Idle(int max_milliseconds) = 0;
};

}  // namespace zt::platform
