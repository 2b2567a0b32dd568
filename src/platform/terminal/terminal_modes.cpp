// Which modes each terminal gets. Terminals that do not know a mode ignore it, but some modes
// do harm where they are known: GNU screen holds a lone Esc back (until the next key, which it
// then sends with it) as soon as any mouse tracking is on, so a session there has no mouse.
#include "platform/terminal/terminal_modes.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace zt::platform::terminal {
namespace {

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
// xterm's "meta sends escape": Alt+A as Esc a rather than the eighth bit set ("á"), which
// cannot be told from a typed letter.
constexpr std::string_view kMetaEscapeOn = "\x1b[?1036h";
constexpr std::string_view kMetaEscapeOff = "\x1b[?1036l";
constexpr std::string_view kCursorShapeDefault = "\x1b[0 q";
constexpr std::string_view kPaletteReset = "\x1b]104\x1b\\";

constexpr std::array<int, 16> kDosRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool StartsWith(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    if (text.substr(0, p.size()) == p) return true;
  }
  return false;
}

// GNU screen somewhere between the program and the person: its own variable, or its name
// outside tmux (tmux sets TMUX, and may call itself "screen").
bool ThroughGnuScreen(const TerminalTraits& t) {
  return t.in_gnu_screen || (StartsWith(t.term, {"screen"}) && !t.in_tmux);
}

// OSC 4: palette slot `slot` made the DOS colour's exact red, green and blue.
std::string PaletteEntry(int slot, int rgb) {
  char text[40];
  std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", slot, (rgb >> 16) & 0xFF,
                (rgb >> 8) & 0xFF, rgb & 0xFF);
  return text;
}

}  // namespace

int DosRgb(int dos_colour) {
  return kDosRgb[static_cast<std::size_t>(dos_colour & 15)];
}

std::string EntryInPlaceOfTerm(const TerminalTraits& t, int entry_colours) {
  if (!t.xterm || t.in_tmux || ThroughGnuScreen(t)) return {};
  if (entry_colours < 0 || entry_colours >= 16) return {};
  return "xterm-256color";
}

TerminalModes ModesFor(const TerminalTraits& t, ColourDepth depth) {
  TerminalModes m;
  const bool gnu_screen = ThroughGnuScreen(t);
  m.mouse =
      !gnu_screen &&
      (!t.string_capability("kmous").empty() || !t.string_capability("XM").empty() || t.in_tmux ||
       StartsWith(t.term, {"xterm", "tmux", "rxvt", "alacritty", "foot", "kitty", "st-"}) ||
       t.term == "st");
  // urxvt, st and the rest take DECSCUSR without saying so in their entries; GNU screen
  // swallows it.
  m.cursor_shapes =
      !gnu_screen &&
      (!t.string_capability("Ss").empty() || t.xterm || t.in_tmux ||
       StartsWith(t.term, {"xterm", "tmux", "rxvt", "st-", "alacritty", "kitty", "foot"}) ||
       t.term == "st");
  m.direct_colour =
      depth != ColourDepth::kNone && (t.colorterm == "truecolor" || t.colorterm == "24bit" ||
                                      t.flag_capability("RGB") || t.flag_capability("Tc"));
  const bool meta_escape = t.xterm || StartsWith(t.term, {"xterm"});

  // The keypad sends what its terminfo entry says (st's Delete is CSI P without it).
  m.enter += t.string_capability("smkx");
  if (meta_escape) m.enter += kMetaEscapeOn;
  if (m.mouse) m.enter += kMouseOn;
  if (m.direct_colour) {
    // The palette slots the screen draws with become the PC's colours, whatever the
    // terminal's own palette makes of them.
    int slots = depth == ColourDepth::kSixteen ? 16 : 8;
    for (int dos = 0; dos < slots; ++dos) m.enter += PaletteEntry(TerminalColour(dos), DosRgb(dos));
  }

  if (m.direct_colour) m.leave += kPaletteReset;
  if (m.mouse) m.leave += kMouseOff;
  if (m.cursor_shapes) m.leave += kCursorShapeDefault;
  if (meta_escape) m.leave += kMetaEscapeOff;
  m.leave += t.string_capability("rmkx");
  return m;
}

}  // namespace zt::platform::terminal
