// The screen's progress hook: long work hands the picture on at most once an interval.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace zt::platform {
namespace {

using std::chrono::milliseconds;

class CountingBackend final : public ScreenBackend {
 public:
  void Show(const std::vector<Cell>&, const CursorState&) override { ++shows; }
  void Beep() override {}
  int shows = 0;
};

TEST(Screen, PresentIfDueHandsThePictureOnOncePerInterval) {
  CountingBackend backend;
  Screen screen(&backend);
  std::chrono::steady_clock::time_point now{};
  screen.SetTimeSource([&] { return now; });
  screen.Present();  // a wait for a key: shown, and the interval starts again
  ASSERT_EQ(backend.shows, 1);
  struct Step {
    int advance_ms;
    int shows;  // after PresentIfDue
  } steps[] = {
      {0, 1},  {49, 1},                    // not yet due
      {1, 2},                              // due at the interval
      {10, 2}, {39, 2}, {1, 3}, {500, 4},  // a long pause shows once, not once per interval missed
      {1, 4},
  };
  for (const Step& s : steps) {
    now += milliseconds(s.advance_ms);
    screen.PresentIfDue();
    EXPECT_EQ(backend.shows, s.shows) << "at " << (now.time_since_epoch().count());
  }
  now += milliseconds(20);
  screen.Present();  // Present always shows and restarts the interval
  now += milliseconds(40);
  screen.PresentIfDue();
  EXPECT_EQ(backend.shows, 5);
}

TEST(Screen, PresentIfDueWithoutABackendReadsNoClock) {
  Screen screen;
  int reads = 0;
  screen.SetTimeSource([&] {
    ++reads;
    return std::chrono::steady_clock::time_point{};
  });
  for (int i = 0; i < 100; ++i) screen.PresentIfDue();
  screen.Present();
  EXPECT_EQ(reads, 0);
}

}  // namespace
}  // namespace zt::platform
