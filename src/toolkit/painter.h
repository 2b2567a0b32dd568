// The screen painter's state: the program's colour table and the switch that makes painted
// boxes use it. Boxes themselves (the accented-character chart) are painted by a later module.
#pragma once

#include "platform/screen.h"
#include "toolkit/options.h"

namespace zt {

class Painter {
 public:
  explicit Painter(platform::Screen& screen) : screen_(screen) {}
  // Resets the painter's view of the display; the screen of cells needs no detection.
  void PainterInit(int /*video_segment*/) { use_program_colours_ = false; }
  void SetPainterColours(const ColourSlots& slots) { colours_ = slots; }
  void UseProgramColours(bool on) { use_program_colours_ = on; }
  bool UsingProgramColours() const { return use_program_colours_; }
  const ColourSlots& Colours() const { return colours_; }
  platform::Screen& Target() { return screen_; }

 private:
  platform::Screen& screen_;
  ColourSlots colours_{};
  bool use_program_colours_ = false;
};

}  // namespace zt
