// Reading the terminal: poll(2) and read(2) on the terminal, never a busy loop.
#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"

namespace zt::platform::terminal {
namespace {

constexpr int kMaxX = 639, kMaxY = 199;  // the driver's range on an 80 x 25 text screen
constexpr int kPixelsPerCell = 8;
// An ESC alone (or an Alt prefix) becomes a key after this pause; a longer unfinished
// sequence is given more time, since its bytes may be split on a slow connection.
constexpr std::chrono::milliseconds kEscDelay{40};
constexpr std::chrono::milliseconds kSequenceDelay{300};
constexpr std::size_t kMaxQueuedKeys = 1024;  // typed far ahead: further keys are dropped
constexpr int kReadsPerPump = 16;             // a flood of input cannot hold the program

int ButtonBit(int button) {
  switch (button) {
    case 0:
      return 1;  // left
    case 1:
      return 4;  // middle
    case 2:
      return 2;  // right
    default:
      return 0;
  }
}

// The terminal has hung up: end the program the ordinary way, so files get closed.
[[noreturn]] void TerminalGone() {
  throw ProgramEnd{129, {}};
}

}  // namespace

void VirtualPointer::Apply(const MouseReport& report) {
  if (report.kind == MouseReport::Kind::kWheel) return;
  if (have_cell_) {
    // Differences in cells; the report values are capped, so this cannot overflow.
    x_ = std::clamp(x_ + (report.col - col_) * kPixelsPerCell, 0, kMaxX);
    y_ = std::clamp(y_ + (report.row - row_) * kPixelsPerCell, 0, kMaxY);
  }
  have_cell_ = true;
  col_ = report.col;
  row_ = report.row;
  switch (report.kind) {
    case MouseReport::Kind::kPress:
      buttons_ |= ButtonBit(report.button);
      clicked_ |= ButtonBit(report.button);
      break;
    case MouseReport::Kind::kRelease:
      if (report.button < 0) {
        buttons_ = 0;
      } else {
        buttons_ &= ~ButtonBit(report.button);
      }
      break;
    case MouseReport::Kind::kMotion:
      // Motion says which button is held, if any; trust it over a lost press or release.
      buttons_ = ButtonBit(report.button);
      break;
    case MouseReport::Kind::kWheel:
      break;
  }
}

MouseState VirtualPointer::Take() {
  MouseState state = State();
  clicked_ = 0;
  return state;
}

void VirtualPointer::SetPosition(int x, int y) {
  x_ = std::clamp(x, 0, kMaxX);
  y_ = std::clamp(y, 0, kMaxY);
}

std::chrono::milliseconds TerminalInput::HeldFor() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               last_byte_);
}

void TerminalInput::Pump() {
  if (detached_) return;
  bool resized = false;
  for (int reads = 0; reads < kReadsPerPump; ++reads) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int ready = poll(fds, 2, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(wake_fd_, drain, sizeof drain) > 0) {
      }
      resized = true;
    }
    if (fds[0].revents & POLLIN) {
      char buf[512];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n > 0) {
        last_byte_ = std::chrono::steady_clock::now();
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), events_);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        TerminalGone();
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      TerminalGone();
    } else if (!(fds[1].revents & POLLIN)) {
      break;
    }
  }
  if (resized) listener_.OnResize();
  if (decoder_.Pending()) {
    auto delay = decoder_.PendingSize() <= 2 ? kEscDelay : kSequenceDelay;
    if (HeldFor() >= delay) decoder_.Timeout(events_);
  }
  Dispatch();
}

void TerminalInput::Dispatch() {
  bool usable = listener_.Usable();
  for (const InputEvent& event : events_) {
    if (const Key* key = std::get_if<Key>(&event)) {
      if (keys_.size() < kMaxQueuedKeys) keys_.push_back(*key);
    } else if (mouse_enabled_ && usable) {
      // While the screen cannot be shown the pointer points at nothing: its moves are dropped.
      pointer_.Apply(std::get<MouseReport>(event));
    }
  }
  events_.clear();
}

void TerminalInput::Wait(int max_milliseconds) {
  if (!keys_.empty() && listener_.Usable()) return;
  int timeout = std::max(0, max_milliseconds);
  if (decoder_.Pending()) {
    auto delay = decoder_.PendingSize() <= 2 ? kEscDelay : kSequenceDelay;
    auto left = (delay - HeldFor()).count();
    timeout = static_cast<int>(std::clamp<long long>(left, 0, timeout));
  }
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  if (detached_) {
    (void)poll(nullptr, 0, timeout);  // only the wait is wanted
    return;
  }
  // An interruption (a resize signal) simply ends the wait early.
  (void)poll(fds, 2, timeout);
}

std::optional<Key> TerminalInput::NextKey() {
  // Keys typed while the screen is too small wait until the person can see what they do.
  if (keys_.empty() || !listener_.Usable()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> TerminalKeyboard::Poll() {
  input_.Pump();
  return input_.NextKey();
}

void TerminalKeyboard::Idle(int max_milliseconds) {
  input_.Wait(max_milliseconds);
}

bool TerminalMouse::Reset() {
  if (!input_.mouse_enabled()) return false;
  input_.pointer().SetPosition(320, 100);
  return true;
}

MouseState TerminalMouse::GetPosition() {
  if (!input_.mouse_enabled()) return {};
  input_.Pump();
  return input_.pointer().Take();
}

void TerminalMouse::SetPosition(int x, int y) {
  if (input_.mouse_enabled()) input_.pointer().SetPosition(x, y);
}

int TerminalMouse::ButtonPressStatus(int) {
  if (!input_.mouse_enabled()) return 0;
  input_.Pump();
  return input_.pointer().Take().buttons;
}

}  // namespace zt::platform::terminal
