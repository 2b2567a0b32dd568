// Terminal input bytes to the keys of the PC keyboard (a character code, or 0 and the scan
// code) and to mouse reports. Pure: no terminal, no clock; the caller says when a pause
// has ended a lone Esc.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyboard.h"

namespace zt::platform::terminal {

// One mouse report of the terminal, in terminal cells.
struct MouseReport {
  enum class Kind { kPress, kRelease, kMotion, kWheel };
  Kind kind = Kind::kMotion;
  int button = 0;  // 0 left, 1 middle, 2 right; -1 when the report does not say (X10 release)
  int col = 1;     // 1-based terminal column
  int row = 1;     // 1-based terminal row
  bool operator==(const MouseReport&) const = default;
};

using InputEvent = std::variant<Key, MouseReport>;

class KeyDecoder {
 public:
  // Decodes the bytes, appending every complete key or report to out. An unfinished
  // sequence is held until more bytes come or Timeout is called.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);
  // No byte has followed for a while: a held Esc is the Esc key, ESC [ and ESC O are
  // Alt+[ and Alt+O, and any other unfinished sequence is dropped.
  void Timeout(std::vector<InputEvent>& out);
  bool Pending() const { return !pending_.empty(); }
  // How many bytes are held: a lone ESC (1) or an Alt prefix (2) is resolved quickly, a
  // longer sequence is given more time to arrive over a slow line.
  std::size_t PendingSize() const { return pending_.size(); }

 private:
  void Resolve(bool timeout, std::vector<InputEvent>& out);

  std::string pending_;
  bool skipping_ = false;  // inside an overlong control sequence, dropped up to its final byte
};

}  // namespace zt::platform::terminal
