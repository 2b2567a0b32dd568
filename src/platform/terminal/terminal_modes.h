// The terminal modes the program turns on beside curses, and how it turns them off again,
// chosen from what the terminal says it is (TERM, its terminfo entry, the variables terminals
// set). Pure, so each terminal's choice is tested without that terminal.
#pragma once

#include <functional>
#include <string>

#include "platform/terminal/cell_style.h"

namespace zt::platform::terminal {

// What the environment and the terminfo entry say of the terminal.
struct TerminalTraits {
  std::string term;            // TERM
  std::string colorterm;       // COLORTERM: "truecolor" or "24bit" from direct-colour terminals
  bool in_tmux = false;        // TMUX is set
  bool in_gnu_screen = false;  // STY is set
  bool xterm = false;          // XTERM_VERSION is set: xterm itself, whatever TERM says
  // A terminfo string capability, empty when the entry has none.
  std::function<std::string(const char*)> string_capability = [](const char*) {
    return std::string();
  };
  // A terminfo boolean capability (including the extended RGB and Tc).
  std::function<bool(const char*)> flag_capability = [](const char*) { return false; };
};

struct TerminalModes {
  bool mouse = false;          // mouse tracking is worth turning on
  bool cursor_shapes = false;  // DECSCUSR is understood
  bool direct_colour = false;  // the terminal takes exact RGB colours
  std::string enter;           // sent once curses is up, and again after a pause
  std::string leave;           // sent before curses ends; also from a signal handler
};

// The red, green and blue of a DOS colour 0-15 as the PC's colour card drew it (0xRRGGBB).
int DosRgb(int dos_colour);

// The terminfo entry to draw with in place of TERM's, or empty to keep TERM's: xterm itself
// (its own variable says so, with no tmux or GNU screen between) named by an entry of eight
// colours, as Debian's xterm names itself "xterm", takes sixteen colours and more, so bright
// inks are bright and not bold; xterm-256color (ncurses-base) describes it.
std::string EntryInPlaceOfTerm(const TerminalTraits& traits, int entry_colours);

// The modes for this terminal at this colour depth.
TerminalModes ModesFor(const TerminalTraits& traits, ColourDepth depth);

}  // namespace zt::platform::terminal
