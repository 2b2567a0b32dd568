// Line input with echo.
#include "platform/line_input.h"

namespace zt::platform {

// Collects polled keys into a line until Enter, echoing each byte it accepts and presenting the
// screen before every poll, so the last change shows while it waits.
std::string LineInput(Screen& screen, Keyboard& keyboard, std::string_view prompt) {
  screen.Print(prompt);
  std::string line;
  for (;;) {
    screen.Present();
    auto key = keyboard.Poll();
    if (!key) {
      keyboard.Idle(50);
      continue;
    }
    if (key->Extended()) continue;
    if (key->code == 13) break;
    if (key->code == 8) {
      // At column 1 the byte stays in the line too, since its echo cannot be erased.
      if (!line.empty() && screen.Col() > 1) {
        line.pop_back();
        screen.Locate(screen.Row(), screen.Col() - 1);
        screen.Print(" ");
        screen.Locate(screen.Row(), screen.Col() - 1);
      }
      continue;
    }
    // Once 255 bytes are held, only Enter and Backspace still act.
    if (key->code < 32 || line.size() >= 255) continue;
    line += static_cast<char>(key->code);
    screen.Print(std::string_view(reinterpret_cast<const char*>(&key->code), 1));
  }
  screen.LineEnd();
  return line;
}

}  // namespace zt::platform
