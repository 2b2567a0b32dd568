// The keyboard and the mouse of the terminal: bytes read from the terminal with poll(2),
// decoded into keys and mouse reports; the mouse keeps a virtual pointer that moves by
// 8 virtual pixels for each cell the terminal reports.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/terminal/key_decoder.h"

namespace zt::platform::terminal {

// The driver's pointer in virtual pixels (640 x 200 on the 80 x 25 screen). Terminal
// reports are absolute cells; only their differences move the pointer, so "set position"
// keeps working as on a mouse that reports motion.
class VirtualPointer {
 public:
  void Apply(const MouseReport& report);
  void SetPosition(int x, int y);
  // The pointer and its buttons as the driver reports them: a button pressed since the last
  // report counts as held even when it is up again, so that a click whose press and release
  // came between two reads is not lost.
  MouseState State() const { return {x_, y_, buttons_ | clicked_}; }
  // State, and the clicks it reported are spent.
  MouseState Take();

 private:
  int x_ = 320, y_ = 100;   // where the driver puts a fresh pointer: the screen's middle
  int buttons_ = 0;         // 1 left, 2 right, 4 middle
  int clicked_ = 0;         // buttons pressed since the last Take
  bool have_cell_ = false;  // a report has given the terminal cell of the pointer
  int col_ = 0, row_ = 0;   // that cell
};

// Told by the input when the terminal changed size, and asked whether the screen can be
// used at all (a terminal below 80 x 25 holds the keys back until it grows).
class ResizeListener {
 public:
  virtual ~ResizeListener() = default;
  virtual void OnResize() = 0;
  virtual bool Usable() const = 0;
};

class TerminalInput {
 public:
  // fd: the terminal; wake_fd: readable when the terminal changed size.
  TerminalInput(int fd, int wake_fd, ResizeListener& listener, bool mouse_enabled)
      : fd_(fd), wake_fd_(wake_fd), listener_(listener), mouse_enabled_(mouse_enabled) {}

  // Reads whatever is waiting without blocking and decodes it. Throws ProgramEnd when the
  // terminal has gone away, as after a hang-up.
  void Pump();
  // Sleeps in poll(2) until input arrives or the time is up (or a held Esc is due).
  void Wait(int max_milliseconds);
  std::optional<Key> NextKey();
  // After the terminal is given back: no more reading; waits just sleep.
  void Detach() { detached_ = true; }
  VirtualPointer& pointer() { return pointer_; }
  bool mouse_enabled() const { return mouse_enabled_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  std::chrono::milliseconds HeldFor() const;
  void Dispatch();

  int fd_;
  int wake_fd_;
  ResizeListener& listener_;
  bool mouse_enabled_;
  bool detached_ = false;
  KeyDecoder decoder_;
  std::vector<InputEvent> events_;  // decoded, not yet sorted into keys and pointer moves
  std::deque<Key> keys_;
  VirtualPointer pointer_;
  TimePoint last_byte_{};  // when the last byte came, to time out a held Esc
};

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalInput& input) : input_(input) {}
  std::optional<Key> Poll() override;
  void Idle(int max_milliseconds) override;

 private:
  TerminalInput& input_;
};

// The mouse driver over the terminal's reports; inert when tracking is not on.
class TerminalMouse final : public Mouse {
 public:
  explicit TerminalMouse(TerminalInput& input) : input_(input) {}
  bool Reset() override;
  MouseState GetPosition() override;
  void SetPosition(int x, int y) override;
  int ButtonPressStatus(int button) override;

 private:
  TerminalInput& input_;
};

}  // namespace zt::platform::terminal
