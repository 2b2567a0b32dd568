// The real clock: the local system date, and waits that sleep in the keyboard's idle wait
// and end early when a key is pressed.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace zt::platform::terminal {

class TerminalClock final : public Clock {
 public:
  TerminalClock(Screen& screen, Keyboard& keyboard) : screen_(screen), keyboard_(keyboard) {}
  std::string Date() override;
  // Shows the screen first, so the message being waited on is visible.
  void Wait(int seconds) override;

 private:
  Screen& screen_;
  Keyboard& keyboard_;
};

}  // namespace zt::platform::terminal
