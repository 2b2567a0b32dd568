// The terminal keyboard and mouse over a pipe standing in for the terminal, and the
// virtual pointer's relative movement.
#include "platform/terminal/terminal_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "platform/platform.h"

namespace zt::platform::terminal {
namespace {

using Kind = MouseReport::Kind;

// Each expected value is the old position plus 8 pixels per cell of difference: one column right
// turns 100 into 108, and three rows up turn 100 into 76.
TEST(VirtualPointer, MovesByEightPixelsPerCellFromWhereverItWasSet) {
  VirtualPointer p;
  p.Apply({Kind::kMotion, -1, 40, 12});  // the first report only says where the pointer is
  EXPECT_EQ(p.State().x, 320);
  EXPECT_EQ(p.State().y, 100);
  p.SetPosition(100, 100);
  p.Apply({Kind::kMotion, -1, 41, 12});
  EXPECT_EQ(p.State().x, 108);  // column 14 on the 8-pixel grid
  p.Apply({Kind::kMotion, -1, 41, 9});
  EXPECT_EQ(p.State().y, 76);
  p.SetPosition(100, 100);  // re-centred: the next move counts from the new place
  // The cell remembered from the last report, 41;9, outlives SetPosition, so one column left gives
  // 100 - 8 = 92, and the unchanged row leaves y at 100.
  p.Apply({Kind::kMotion, -1, 40, 9});
  EXPECT_EQ(p.State().x, 92);
  EXPECT_EQ(p.State().y, 100);
}

TEST(VirtualPointer, StaysInsideTheDriverRange) {
  VirtualPointer p;
  p.Apply({Kind::kMotion, -1, 1, 1});
  // The move is 9998 cells each way, far beyond the screen, so the result is clipped to the last
  // pixel, 639 and 199. The move back is clipped at 0 in the same way.
  p.Apply({Kind::kMotion, -1, 9999, 9999});
  EXPECT_EQ(p.State().x, 639);
  EXPECT_EQ(p.State().y, 199);
  p.Apply({Kind::kMotion, -1, 1, 1});
  EXPECT_EQ(p.State().x, 0);
  EXPECT_EQ(p.State().y, 0);
  p.SetPosition(-5, 1000);
  EXPECT_EQ(p.State().x, 0);
  EXPECT_EQ(p.State().y, 199);
}

// Report buttons are numbered 0 left, 1 middle, 2 right, while the driver's bits are 1 left, 4
// middle, 2 right. The test reads with Take after each step, because a press not yet taken would
// still show after its release.
TEST(VirtualPointer, ButtonsFollowPressReleaseAndMotion) {
  VirtualPointer p;
  p.Apply({Kind::kPress, 0, 5, 5});
  EXPECT_EQ(p.Take().buttons, 1);
  p.Apply({Kind::kPress, 2, 5, 5});
  EXPECT_EQ(p.Take().buttons, 3);
  p.Apply({Kind::kRelease, 0, 5, 5});
  EXPECT_EQ(p.Take().buttons, 2);
  p.Apply({Kind::kPress, 1, 5, 5});
  EXPECT_EQ(p.Take().buttons, 6);
  p.Apply({Kind::kRelease, -1, 5, 5});  // X10 release: every button is up
  EXPECT_EQ(p.Take().buttons, 0);
  p.Apply({Kind::kMotion, 0, 6, 5});  // dragging with the left button: a lost press
  EXPECT_EQ(p.Take().buttons, 1);
  // The wheel report names cell 20;20, yet x must stay at 328, which is 320 plus the single column
  // dragged from 5 to 6.
  p.Apply({Kind::kWheel, 0, 20, 20});  // the wheel neither clicks nor moves
  EXPECT_EQ(p.Take().buttons, 1);
  EXPECT_EQ(p.State().x, 328);
}

TEST(VirtualPointer, AClickBetweenTwoReadsIsReportedOnce) {
  VirtualPointer p;
  p.Apply({Kind::kPress, 2, 5, 5});
  p.Apply({Kind::kRelease, 2, 5, 5});
  EXPECT_EQ(p.State().buttons, 2);  // looking does not spend it
  EXPECT_EQ(p.Take().buttons, 2);
  EXPECT_EQ(p.Take().buttons, 0);
  p.Apply({Kind::kPress, 0, 5, 5});
  p.Apply({Kind::kRelease, -1, 5, 5});
  // Left was clicked and released and middle is down, so the first Take gives 1 | 4 = 5. The
  // second gives only the held 4.
  p.Apply({Kind::kPress, 1, 5, 5});  // the middle button is still held
  EXPECT_EQ(p.Take().buttons, 5);
  EXPECT_EQ(p.Take().buttons, 4);
}

// A pipe in place of the terminal, and a screen that can be made too small.
class FakeTerminal : public ResizeListener, public testing::Test {
 protected:
  // The tty_ pipe is left blocking, so a reader that did not check for waiting bytes first would
  // hang on an empty one. EXPECT is used because gtest's ASSERT macros cannot return from a
  // constructor.
  FakeTerminal() {
    EXPECT_EQ(pipe(tty_), 0);
    EXPECT_EQ(pipe2(wake_, O_NONBLOCK), 0);
  }
  ~FakeTerminal() override {
    for (int fd : {tty_[0], tty_[1], wake_[0], wake_[1]}) {
      // A test that closes an end itself sets its entry to -1, so that the number is not closed
      // twice.
      if (fd >= 0) close(fd);
    }
  }
  void OnResize() override { ++resizes_; }
  bool Usable() const override { return usable_; }

  // A short write counts as a failure too. ASSERT needs a function returning void, and it leaves
  // only Type, not the test that called it.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(tty_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int tty_[2] = {-1, -1}, wake_[2] = {-1, -1};
  int resizes_ = 0;
  bool usable_ = true;
};

TEST_F(FakeTerminal, KeysComeOutOnePollAtATime) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
  // Three keys arrive in one write and must be queued, one for each Poll. In the middle one, 13 is
  // F3 and the modifier 5 is 1 plus 4 for Ctrl.
  Type("a\x1b[13;5~\r");
  EXPECT_EQ(keyboard.Poll(), Key::Char('a'));
  EXPECT_EQ(keyboard.Poll(), Key::Ext(scan::kCtrlF3));
  EXPECT_EQ(keyboard.Poll(), Key::Char(13));
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
}

TEST_F(FakeTerminal, LoneEscBecomesAKeyAfterTheIdleWait) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  Type("\x1b");
  EXPECT_EQ(keyboard.Poll(), std::nullopt);  // could still be the start of a sequence
  // The idle wait ends when the Esc is due, well before the time asked for.
  auto start = std::chrono::steady_clock::now();
  std::optional<Key> key;
  // One Idle may return a little before the Esc is due, so the wait is repeated. A single wait
  // that slept its full 5000 ms would already break the 4 second limit below.
  for (int i = 0; i < 10 && !key; ++i) {
    keyboard.Idle(5000);
    key = keyboard.Poll();
  }
  EXPECT_EQ(key, Key::Char(27));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(FakeTerminal, IdleWakesWhenInputArrives) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  // The delay lets the main thread reach its wait first. If the byte came earlier, Idle would find
  // it waiting, so the test does not depend on the timing.
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Type("x");
  });
  auto start = std::chrono::steady_clock::now();
  keyboard.Idle(10000);
  // The thread must be joined before its object is destroyed, or std::terminate is called.
  typist.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(keyboard.Poll(), Key::Char('x'));
}

TEST_F(FakeTerminal, KeysWaitWhileTheScreenIsTooSmall) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  // The key typed now must be kept and not dropped: it comes out at the first Poll after the
  // screen is usable again.
  usable_ = false;
  Type("y");
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
  usable_ = true;
  EXPECT_EQ(keyboard.Poll(), Key::Char('y'));
}

TEST_F(FakeTerminal, ResizeIsReportedOnceAndWakesTheWait) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  ASSERT_EQ(write(wake_[1], "\1\1", 2), 2);  // two signals before the program looked
  auto start = std::chrono::steady_clock::now();
  keyboard.Idle(10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
  // The count covers Idle and Poll together, so both wake bytes must be drained and told to the
  // listener as one resize.
  EXPECT_EQ(resizes_, 1);
}

TEST_F(FakeTerminal, HangUpEndsTheProgram) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  // Closing the only write end makes the read end report end of file, which stands for the
  // hang-up.
  close(tty_[1]);
  tty_[1] = -1;
  EXPECT_THROW(keyboard.Poll(), ProgramEnd);
}

TEST_F(FakeTerminal, MouseReportsMoveThePointerNotTheKeys) {
  TerminalInput input(tty_[0], wake_[0], *this, true);
  TerminalKeyboard keyboard(input);
  TerminalMouse mouse(input);
  ASSERT_TRUE(mouse.Reset());
  mouse.SetPosition(100, 100);
  // In these SGR reports 35 is 32 for motion plus 3 for no button, and 0 with a final M is a left
  // press. The first report only gives the cell; the second moves 3 columns, so x is 100 + 24 =
  // 124.
  Type("\x1b[<35;40;12M\x1b[<35;43;12M\x1b[<0;43;12M");
  MouseState s = mouse.GetPosition();
  EXPECT_EQ(s.x, 124);
  EXPECT_EQ(s.y, 100);
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(mouse.ButtonPressStatus(0), 1);
  EXPECT_EQ(keyboard.Poll(), std::nullopt);
}

TEST_F(FakeTerminal, PressAndReleaseInOneReadAreAClick) {
  TerminalInput input(tty_[0], wake_[0], *this, true);
  TerminalMouse mouse(input);
  ASSERT_TRUE(mouse.Reset());
  // A final M is a press and a final m the release, so nothing is held once both are decoded. The
  // first query still sees the click and spends it; the second finds nothing.
  Type("\x1b[<0;10;5M\x1b[<0;10;5m");
  EXPECT_EQ(mouse.ButtonPressStatus(0), 1);
  EXPECT_EQ(mouse.ButtonPressStatus(0), 0);
  Type("\x1b[<2;10;5M\x1b[<2;10;5m");
  EXPECT_EQ(mouse.GetPosition().buttons, 2);
  EXPECT_EQ(mouse.GetPosition().buttons, 0);
}

TEST_F(FakeTerminal, WithoutTrackingTheMouseIsInert) {
  TerminalInput input(tty_[0], wake_[0], *this, false);
  TerminalKeyboard keyboard(input);
  TerminalMouse mouse(input);
  EXPECT_FALSE(mouse.Reset());
  mouse.SetPosition(100, 100);
  Type("\x1b[<0;40;12M");
  EXPECT_EQ(keyboard.Poll(), std::nullopt);  // the report is no key either
  // The zeros differ from both the fresh pointer's 320, 100 and the 100, 100 asked for, so an
  // inert mouse must answer with an empty state and not with the pointer.
  MouseState s = mouse.GetPosition();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(mouse.ButtonPressStatus(0), 0);
}

}  // namespace
}  // namespace zt::platform::terminal
