// The program's hold on the real terminal: entered by Start, given back exactly as it was
// by Restore, by the destructor, on every catchable fatal signal, and at exit. While it
// lasts it offers the screen, keyboard, mouse and clock of the platform.
#pragma once

#include <memory>
#include <string>

#include "platform/chain.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace zt::platform::terminal {

class TerminalSession {
 public:
  // Takes over the terminal on standard input and output. Returns null, with the reason in
  // error and the terminal untouched, when they are not a terminal or curses cannot run.
  [[nodiscard]] static std::unique_ptr<TerminalSession> Start(std::string& error);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The cell screen, already showing itself through backend().
  Screen& screen();
  ScreenBackend& backend();
  Keyboard& keyboard();
  Mouse& mouse();
  Clock& clock();

  // Lends the terminal to another program (the main program started in its place) and
  // takes it back with the picture redrawn. The services must not be used in between.
  void Suspend();
  void Resume();

  // Gives the terminal back now (before handing over to another program, say). Safe to call
  // twice; the services must not be used afterwards.
  void Restore();

  struct Parts;  // the curses state and the services, private to the implementation

 private:
  TerminalSession();
  std::unique_ptr<Parts> parts_;
};

// The hand-back to the main program with the terminal given back first: the other program
// finds the terminal as it was, and when it cannot be started this program carries on.
class ChainOutsideTerminal final : public Chain {
 public:
  ChainOutsideTerminal(TerminalSession& session, Chain& chain) : session_(session), chain_(chain) {}
  std::string HandBack() override {
    session_.Suspend();
    std::string why = chain_.HandBack();
    session_.Resume();
    return why;
  }

 private:
  TerminalSession& session_;
  Chain& chain_;
};

}  // namespace zt::platform::terminal
