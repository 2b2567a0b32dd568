// The machine of a program with nobody at its terminal (zt-chart, the benchmarks, tests of
// the layers above the platform): a screen only written to, a keyboard that must not wait for
// a person, no mouse, a clock that never waits, no program to chain to. The DOS layer, the
// printers and the record manager are the caller's, as they differ from one program to the
// next.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/chain.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/system_clock.h"

namespace zt::platform {

// A keyboard with nobody at it: every Poll is answered by the function given (which may end
// the program, or press a key), and Idle never waits.
class BatchKeyboard final : public Keyboard {
 public:
  explicit BatchKeyboard(std::function<std::optional<Key>()> answer) : answer_(std::move(answer)) {}
  std::optional<Key> Poll() override { return answer_(); }
  void Idle(int) override {}

 private:
  std::function<std::optional<Key>()> answer_;
};

class NoPrinters final : public Printers {
 public:
  std::unique_ptr<PrinterJob> Open(int) override { return nullptr; }
};

class NoChain final : public Chain {
 public:
  std::string HandBack() override { return {}; }
};

// The inert services; With() joins them to the caller's DOS layer, printers and records.
struct BatchServices {
  explicit BatchServices(std::function<std::optional<Key>()> answer)
      : keyboard(std::move(answer)) {}
  Platform With(Dos& dos, Printers& printers, RecordEngine& records) {
    return Platform{screen, keyboard, mouse, clock, dos, printers, chain, records};
  }

  Screen screen;
  BatchKeyboard keyboard;
  NoMouse mouse;
  BatchClock clock;
  NoChain chain;
};

}  // namespace zt::platform
