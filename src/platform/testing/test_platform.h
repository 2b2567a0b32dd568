// The test machine: a scripted keyboard and mouse, virtual time, captured printer bytes, and
// the real DOS layer and record manager over a temporary folder. A test builds the whole
// program over it and can never hang: when the script runs out, the keyboard throws with the
// screen in the message.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zt::platform {

class PosixDos;

// Thrown when a test's key script is used up while the program still waits for a key.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TestMouse final : public Mouse {
 public:
  bool present = false;  // what the driver reset reports
  MouseState state;      // where the pointer is and which buttons are down
  int set_position_calls = 0;
  bool Reset() override { return present; }
  MouseState GetPosition() override { return present ? state : MouseState{}; }
  void SetPosition(int x, int y) override {
    ++set_position_calls;
    if (present) state.x = x, state.y = y;
  }
  int ButtonPressStatus(int) override { return present ? state.buttons : 0; }
};

class TestKeyboard final : public Keyboard {
 public:
  TestKeyboard(Screen& screen, TestMouse& mouse) : screen_(screen), mouse_(mouse) {}

  void Push(Key key) { script_.push_back(Step{Step::kKey, key, {}, {}}); }
  void PushChar(unsigned char c) { Push(Key::Char(c)); }
  void PushExt(unsigned char scan) { Push(Key::Ext(scan)); }
  // Each byte of text as a typed character (CP437 bytes).
  void PushText(std::string_view text);
  void PushEnter() { PushChar(13); }
  // Keys written as text with names in braces: "ab{Left}{Enter}". Names: Enter, Esc, Bs, Tab,
  // CtrlA, ShiftTab, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1-F10, CtrlF3,
  // AltF2, AltF10, Alt+<letter or digit>, and #nnn for the character with code nnn.
  void PushKeys(std::string_view keys);
  // Moves the mouse (virtual pixels) and sets its buttons when the program next polls.
  void PushMouse(MouseState state) { script_.push_back(Step{Step::kMouse, {}, state, {}}); }
  // Runs a check against the program's state when the program reaches this point.
  void PushCheck(std::function<void()> check) {
    script_.push_back(Step{Step::kCheck, {}, {}, std::move(check)});
  }

  std::optional<Key> Poll() override;
  // A program that idles twice without polling waits for something other than a key (a mouse
  // button to be let go): it gets the next mouse step, or, when there is none, the test fails.
  void Idle(int) override;
  bool Exhausted() const { return script_.empty(); }
  std::size_t Remaining() const { return script_.size(); }

 private:
  struct Step {
    enum Kind { kKey, kMouse, kCheck } kind;
    Key key;
    MouseState mouse;
    std::function<void()> check;
  };
  Screen& screen_;
  TestMouse& mouse_;
  std::deque<Step> script_;
  int idles_in_a_row_ = 0;
};

class TestClock final : public Clock {
 public:
  std::string date = "06-15-2026";
  std::vector<int> waits;  // every wait asked for, in seconds
  std::string Date() override { return date; }
  void Wait(int seconds) override { waits.push_back(seconds); }
};

class TestChain final : public Chain {
 public:
  int hand_backs = 0;
  std::string HandBack() override {
    ++hand_backs;
    return "ZT5MAIN is not here";
  }
};

class CapturePrinters final : public Printers {
 public:
  std::map<int, std::string> bytes;  // everything written to each port
  int jobs = 0;
  bool fail_writes = false;  // makes every write fail, as a printer off line
  std::unique_ptr<PrinterJob> Open(int port) override;

  // What the queues take, and the documents they were sent.
  QueueKind queue = QueueKind::kRaw;
  struct Document {
    int port = 0;
    std::string title, pdf;
  };
  std::vector<Document> documents;
  QueueKind Queue(int) override { return queue; }
  std::string PrintDocument(int port, const std::string& title, std::string_view pdf) override {
    documents.push_back({port, title, std::string(pdf)});
    return "Sent to the printer spooler (test).";
  }
};

class RecordEngine;

// Everything a whole-program test needs, owning a fresh temporary folder as the current
// directory of the DOS layer.
class TestPlatform {
 public:
  TestPlatform();
  // The machine in a working folder that exists already (one zt-setup made, say), with the
  // host's drives as the real program has them; the folder is left in place.
  explicit TestPlatform(const std::filesystem::path& working_folder);
  ~TestPlatform();
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  Platform& platform() { return *platform_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Writes a file into the temporary folder (relative name) with exactly these bytes.
  void WriteFile(const std::string& name, std::string_view bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;

  Screen screen;
  TestMouse mouse;
  TestKeyboard keyboard{screen, mouse};
  TestClock clock;
  CapturePrinters printers;
  TestChain chain;
  std::unique_ptr<PosixDos> dos;
  std::unique_ptr<RecordEngine> records;

 private:
  void Build(std::map<char, std::string> drives);

  std::filesystem::path dir_;
  bool owned_ = true;  // the folder is this machine's own, removed with it
  std::unique_ptr<Platform> platform_;
};

}  // namespace zt::platform
