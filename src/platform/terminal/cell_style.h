// How a DOS text attribute (paper * 16 + ink, bit 7 blink) and a CP437 character are shown
// on a terminal of 16, 8 or no colours. Pure, so the mapping is tested without a terminal.
#pragma once

#include <vector>

namespace zt::platform::terminal {

enum class ColourDepth {
  kNone,     // monochrome: reverse and bold only
  kEight,    // eight colours: bright ink drawn bold
  kSixteen,  // the full palette
};

// What the terminal gets for one attribute. Colours are terminal colour numbers (0 black,
// 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; +8 bright).
struct CellStyle {
  int pair = 0;  // colour pair number (0 when the depth has no colours)
  int ink = 7;
  int paper = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // monochrome only: a light paper
  bool operator==(const CellStyle&) const = default;
};

struct ColourPair {
  int pair, ink, paper;
};

// The terminal colour number of a DOS colour 0-15 (the two orders differ in red and blue).
int TerminalColour(int dos_colour);
// The style of an attribute at this depth.
CellStyle StyleForAttribute(unsigned char attr, ColourDepth depth);
// The colour pairs to define for the depth: every (ink, paper) StyleForAttribute can name.
std::vector<ColourPair> PairsToDefine(ColourDepth depth);
// Colour pairs the terminal must offer for each depth (pair 0 is the terminal's own).
int PairsNeeded(ColourDepth depth);

// The closest ASCII form of a CP437 character, for a character set that lacks it: a letter
// without its marks, line drawing as + - |, shades and blocks as #, arrows as < > ^ v, what
// has no likeness as ?. ASCII stays itself and 0 is a blank.
char AsciiFallback(unsigned char cp437);

// The DECSCUSR code for a cursor of these scan lines: a blinking block (1) when the shape
// starts at or near the top of the cell (the insert cursor), else a blinking underline (3).
int CursorShapeCode(int top, int bottom);

}  // namespace zt::platform::terminal
