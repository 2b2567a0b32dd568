// The system date as mm-dd-yyyy and the timed waits after messages.
#include "platform/terminal/terminal_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "platform/system_clock.h"

namespace zt::platform::terminal {

std::string TerminalClock::Date() {
  return SystemDate();
}

void TerminalClock::Wait(int seconds) {
  screen_.Present();
  if (seconds <= 0) return;
  using std::chrono::steady_clock;
  auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (keyboard_.Poll()) return;  // the key is used up by the wait
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return;
    keyboard_.Idle(static_cast<int>(std::min<long long>(left.count(), 1000)));
  }
}

}  // namespace zt::platform::terminal
