// The mouse driver functions the field editor uses: reset (0), position and buttons (3),
// set position (4) and button-press information (5). Positions are the driver's virtual
// pixels: a text cell is 8 x 8.
#pragma once

namespace zt::platform {

struct MouseState {
  int x = 0, y = 0;  // virtual pixels
  int buttons = 0;   // 1 left, 2 right, 4 middle
};

class Mouse {
 public:
  virtual ~Mouse() = default;
  virtual bool Reset() = 0;                       // function 0: true when a mouse is present
  virtual MouseState GetPosition() = 0;           // function 3
  virtual void SetPosition(int x, int y) = 0;     // function 4
  virtual int ButtonPressStatus(int button) = 0;  // function 5: the button status word
};

// No mouse at all: every function answers zeros.
class NoMouse final : public Mouse {
 public:
  bool Reset() override { return false; }
  MouseState GetPosition() override { return {}; }
  void SetPosition(int, int) override {}
  int ButtonPressStatus(int) override { return 0; }
};

}  // namespace zt::platform
