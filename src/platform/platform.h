// The machine the program runs on: every service it reaches outside its own memory.
#pragma once

#include <string>

#include "platform/chain.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace zt::platform {

class RecordEngine;

struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Mouse& mouse;
  Clock& clock;
  Dos& dos;
  Printers& printers;
  Chain& chain;
  RecordEngine& records;  // the record manager behind the database interface routine
};

// Ends the program from deep inside: caught by main (which restores the terminal) and by
// tests (which then look at the screen). The message repeats the last words the screen
// showed, for main to write again once the terminal is given back (CP437, lines split by LF).
struct ProgramEnd {
  int status = 0;
  std::string message;
};

}  // namespace zt::platform
