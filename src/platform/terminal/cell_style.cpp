// DOS attributes to terminal colours, and the closest ASCII form of each CP437 character.
#include "platform/terminal/cell_style.h"

#include <array>
#include <string_view>

namespace zt::platform::terminal {
namespace {

// DOS order: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<int, 8> kDosToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};

// Pair numbers. Sixteen colours: 1 + paper * 16 + ink. Eight colours use 0-63 with white
// on black as pair 0, since eight-colour terminals (the Linux console among them) often
// offer exactly 64 pairs and pair 0 is their default white on black.
int PairFor(int ink, int paper, ColourDepth depth) {
  if (depth == ColourDepth::kSixteen) return 1 + paper * 16 + ink;
  if (depth == ColourDepth::kEight) return paper * 8 + (7 - (ink & 7));
  return 0;
}

// The closest ASCII form of the CP437 pictures 0-31 (0 is a blank cell).
constexpr std::string_view kLowFallback =
    " ??????*#o#????*"    // 00 ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    "><|!?\?-|^v><+-^v";  // 10 ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
static_assert(kLowFallback.size() == 32);

// The closest ASCII form of CP437 128-255: letters without their marks, Greek letters as the
// Latin ones they look like, line drawing as | - +, shades and blocks as #.
constexpr std::string_view kHighFallback =
    "CueaaaaceeeiiiAA"   // 80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // 90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--?\?!<>"  // A0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"   // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "asGpSsutFOOd?oen"   // E0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# ";  // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
static_assert(kHighFallback.size() == 128);

}  // namespace

int TerminalColour(int dos_colour) {
  int c = dos_colour & 15;
  return kDosToTerminal[static_cast<std::size_t>(c & 7)] + (c & 8);
}

CellStyle StyleForAttribute(unsigned char attr, ColourDepth depth) {
  int ink = attr & 0x0F;
  int paper = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::kSixteen:
      s.ink = TerminalColour(ink);
      s.paper = TerminalColour(paper);
      break;
    case ColourDepth::kEight:
      s.ink = TerminalColour(ink & 7);
      s.paper = TerminalColour(paper);
      s.bold = (ink & 8) != 0;
      break;
    case ColourDepth::kNone:
      s.ink = 7;
      s.paper = 0;
      s.bold = (ink & 8) != 0;
      s.reverse = paper != 0;
      break;
  }
  s.pair = PairFor(ink, paper, depth);
  return s;
}

std::vector<ColourPair> PairsToDefine(ColourDepth depth) {
  std::vector<ColourPair> pairs;
  if (depth == ColourDepth::kNone) return pairs;
  int inks = depth == ColourDepth::kSixteen ? 16 : 8;
  for (int paper = 0; paper < 8; ++paper) {
    for (int ink = 0; ink < inks; ++ink) {
      int pair = PairFor(ink, paper, depth);
      if (pair == 0) continue;  // the terminal's own white on black
      pairs.push_back({pair, TerminalColour(ink), TerminalColour(paper)});
    }
  }
  return pairs;
}

int PairsNeeded(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kSixteen:
      return 1 + 8 * 16;
    case ColourDepth::kEight:
      return 64;
    case ColourDepth::kNone:
      return 0;
  }
  return 0;
}

char AsciiFallback(unsigned char c) {
  if (c >= 32 && c < 127) return static_cast<char>(c);
  if (c < 32) return kLowFallback[c];
  if (c == 127) return '?';  // ⌂
  return kHighFallback[c - 128];
}

int CursorShapeCode(int top, int bottom) {
  // 0/7 and 0/13 are blocks; 6/7 and 12/13 are underlines.
  return top <= bottom / 3 ? 1 : 3;
}

}  // namespace zt::platform::terminal
