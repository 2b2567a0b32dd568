// The modes chosen for each terminal from what it says it is.
#include "platform/terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zt::platform::terminal {
namespace {

// A terminal by its TERM and the few capabilities the choice looks at.
TerminalTraits Terminal(std::string term, std::map<std::string, std::string> strings = {},
                        std::map<std::string, bool> flags = {}) {
  TerminalTraits t;
  t.term = std::move(term);
  // The maps are captured by copy because the returned traits outlive this function's parameters.
  // A missing name gives an empty string, as the real lookup does for an absent capability.
  t.string_capability = [strings](const char* name) {
    auto it = strings.find(name);
    return it == strings.end() ? std::string() : it->second;
  };
  t.flag_capability = [flags](const char* name) {
    auto it = flags.find(name);
    // An absent flag reads as false, so a test lists only the ones it wants set.
    return it != flags.end() && it->second;
  };
  return t;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// smkx and rmkx turn the keypad's transmit mode on and off; kmous alone is enough for ModesFor to
// choose the mouse.
const std::map<std::string, std::string> kXtermKeys = {
    {"smkx", "\x1b[?1h\x1b="}, {"rmkx", "\x1b[?1l\x1b>"}, {"kmous", "\x1b[<"}};

TEST(TerminalModes, GnuScreenGetsNoMouseSoEscArrivesAlone) {
  for (TerminalTraits t :
       {Terminal("screen", {{"kmous", "\x1b[M"}}), Terminal("screen-256color")}) {
    // The first terminal has kmous, which would otherwise turn the mouse on, so this shows that
    // GNU screen overrules it. The second is recognised by the prefix of its name alone.
    TerminalModes m = ModesFor(t, ColourDepth::kSixteen);
    EXPECT_FALSE(m.mouse) << t.term;
    EXPECT_FALSE(Has(m.enter, "\x1b[?1000h")) << t.term;
    EXPECT_FALSE(m.cursor_shapes) << t.term;
  }
  // Its own variable says so whatever TERM is, even with tmux inside it.
  TerminalTraits nested = Terminal("tmux-256color");
  nested.in_tmux = true;
  nested.in_gnu_screen = true;
  // Both the tmux name and in_tmux would grant the mouse here; in_gnu_screen is tested first and
  // wins.
  EXPECT_FALSE(ModesFor(nested, ColourDepth::kSixteen).mouse);
}

TEST(TerminalModes, TmuxCallingItselfScreenKeepsTheMouse) {
  TerminalTraits t = Terminal("screen");
  // With TMUX set, the name no longer counts as GNU screen. "screen" is in neither list of
  // prefixes, so the mouse and the cursor shapes both come from in_tmux alone.
  t.in_tmux = true;
  TerminalModes m = ModesFor(t, ColourDepth::kSixteen);
  EXPECT_TRUE(m.mouse);
  // Matching the three sequences as one string also checks their order; leaving turns them off in
  // reverse.
  EXPECT_TRUE(Has(m.enter, "\x1b[?1000h\x1b[?1003h\x1b[?1006h"));
  EXPECT_TRUE(Has(m.leave, "\x1b[?1006l\x1b[?1003l\x1b[?1000l"));
  EXPECT_TRUE(m.cursor_shapes);
}

TEST(TerminalModes, KeypadTransmitOnAtStartAndOffAtTheEnd) {
  TerminalModes m = ModesFor(Terminal("st-256color", kXtermKeys), ColourDepth::kSixteen);
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(m.enter.rfind("\x1b[?1h\x1b=", 0), 0u) << "keypad mode first";
  EXPECT_TRUE(Has(m.leave, "\x1b[?1l\x1b>"));
  EXPECT_FALSE(Has(m.enter, "\x1b[?1l"));
}

TEST(TerminalModes, MetaSendsEscapeWhereXtermIsTheTerminal) {
  TerminalTraits by_variable = Terminal("linux");
  by_variable.xterm = true;  // xterm started with TERM=linux
  // The first terminal gets the mode by its name, the second by the xterm flag although its name
  // is "linux".
  for (const TerminalTraits& t : {Terminal("xterm", kXtermKeys), by_variable}) {
    TerminalModes m = ModesFor(t, ColourDepth::kEight);
    EXPECT_TRUE(Has(m.enter, "\x1b[?1036h")) << t.term;
    EXPECT_TRUE(Has(m.leave, "\x1b[?1036l")) << t.term;
  }
  // The console takes CSI ? ... for other things: it is sent nothing of xterm's.
  TerminalModes console = ModesFor(Terminal("linux", {{"kmous", "\x1b[M"}}), ColourDepth::kEight);
  // "linux" matches no prefix and the xterm flag is unset, so neither meta-sends-escape nor cursor
  // shapes are chosen.
  EXPECT_FALSE(Has(console.enter, "1036"));
  EXPECT_FALSE(console.cursor_shapes);
}

TEST(TerminalModes, CursorShapesForTerminalsThatTakeDecscusr) {
  for (const char* term :
       {"rxvt-unicode-256color", "st-256color", "xterm", "alacritty", "kitty", "tmux-256color"}) {
    // No capabilities are given, so the name alone must decide: "rxvt-unicode-256color" matches
    // "rxvt", and "st-256color" matches "st-".
    TerminalModes m = ModesFor(Terminal(term), ColourDepth::kSixteen);
    EXPECT_TRUE(m.cursor_shapes) << term;
    EXPECT_TRUE(Has(m.leave, "\x1b[0 q")) << term;
  }
  // "foo" matches no known name, so only the Ss capability can grant the shapes.
  EXPECT_TRUE(
      ModesFor(Terminal("foo", {{"Ss", "\x1b[%p1%d q"}}), ColourDepth::kNone).cursor_shapes);
  EXPECT_FALSE(ModesFor(Terminal("vt100"), ColourDepth::kNone).cursor_shapes);
}

TEST(TerminalModes, DirectColourDrawsTheSixteenPcColoursExactly) {
  TerminalTraits t = Terminal("alacritty");
  t.colorterm = "truecolor";
  TerminalModes m = ModesFor(t, ColourDepth::kSixteen);
  ASSERT_TRUE(m.direct_colour);
  // DOS blue (1) is terminal slot 4, brown (6) slot 3, bright red (12) slot 9.
  EXPECT_TRUE(Has(m.enter, "\x1b]4;4;rgb:00/00/aa\x1b\\"));
  EXPECT_TRUE(Has(m.enter, "\x1b]4;3;rgb:aa/55/00\x1b\\"));
  EXPECT_TRUE(Has(m.enter, "\x1b]4;9;rgb:ff/55/55\x1b\\"));
  EXPECT_TRUE(Has(m.enter, "\x1b]4;15;rgb:ff/ff/ff\x1b\\"));
  EXPECT_TRUE(Has(m.leave, "\x1b]104\x1b\\"));  // the terminal's own palette back
  for (int dos = 0; dos < 16; ++dos) {
    char slot[16];
    // The semicolon after the slot keeps slot 1 from being found inside slot 15. The loop proves
    // that the mapping from DOS colours reaches a palette entry for each of the sixteen.
    std::snprintf(slot, sizeof slot, "\x1b]4;%d;", TerminalColour(dos));
    EXPECT_TRUE(Has(m.enter, slot)) << dos;
  }
}

TEST(TerminalModes, DirectColourFromTheEntryOrTheVariable) {
  struct Case {
    TerminalTraits traits;
    bool direct;
  };
  TerminalTraits by_24bit = Terminal("xterm-256color");
  by_24bit.colorterm = "24bit";
  TerminalTraits by_other = Terminal("xterm-256color");
  // Only the exact values "truecolor" and "24bit" count; being set to something else is not
  // enough.
  by_other.colorterm = "yes";
  for (const Case& c : {Case{by_24bit, true}, Case{by_other, false},
                        Case{Terminal("tmux-256color", {}, {{"RGB", true}}), true},
                        Case{Terminal("tmux-256color", {}, {{"Tc", true}}), true},
                        Case{Terminal("xterm-256color"), false}}) {
    TerminalModes m = ModesFor(c.traits, ColourDepth::kSixteen);
    EXPECT_EQ(m.direct_colour, c.direct) << c.traits.term << " " << c.traits.colorterm;
    // The palette must be rewritten exactly when direct colour is chosen, since leave resets it
    // only then.
    EXPECT_EQ(Has(m.enter, "\x1b]4;"), c.direct);
  }
  // Without colours there is nothing to draw exactly; with eight only those slots change.
  TerminalTraits t = Terminal("xterm");
  t.colorterm = "truecolor";
  EXPECT_FALSE(ModesFor(t, ColourDepth::kNone).direct_colour);
  TerminalModes eight = ModesFor(t, ColourDepth::kEight);
  // At depth eight the loop stops after DOS colour 7, so slot 7 is set and slot 8 keeps the
  // terminal's own colour.
  EXPECT_TRUE(Has(eight.enter, "\x1b]4;7;rgb:aa/aa/aa"));
  EXPECT_FALSE(Has(eight.enter, "\x1b]4;8;"));
}

TEST(TerminalModes, XtermNamedByAnEightColourEntryDrawsWithSixteen) {
  TerminalTraits xterm = Terminal("xterm");
  xterm.xterm = true;
  // An entry with fewer than 16 colours is replaced; 256 below is not, and the empty result means
  // TERM's own entry stays.
  EXPECT_EQ(EntryInPlaceOfTerm(xterm, 8), "xterm-256color");
  TerminalTraits as_linux = Terminal("linux");
  as_linux.xterm = true;
  EXPECT_EQ(EntryInPlaceOfTerm(as_linux, 8), "xterm-256color");
  EXPECT_EQ(EntryInPlaceOfTerm(xterm, 256), "");  // already enough
  // Only xterm itself: the variable passes on into tmux and GNU screen, which are not xterm.
  EXPECT_EQ(EntryInPlaceOfTerm(Terminal("xterm"), 8), "");
  TerminalTraits in_tmux = xterm;
  in_tmux.in_tmux = true;
  EXPECT_EQ(EntryInPlaceOfTerm(in_tmux, 8), "");
  // The name without TMUX is enough to count as GNU screen, even though the xterm flag was
  // inherited.
  TerminalTraits in_screen = Terminal("screen");
  in_screen.xterm = true;
  EXPECT_EQ(EntryInPlaceOfTerm(in_screen, 8), "");
}

TEST(TerminalModes, DosColoursAreThoseOfThePcCard) {
  EXPECT_EQ(DosRgb(0), 0x000000);
  EXPECT_EQ(DosRgb(6), 0xAA5500);  // brown, not dark yellow
  EXPECT_EQ(DosRgb(7), 0xAAAAAA);
  EXPECT_EQ(DosRgb(8), 0x555555);
  // Yellow is not brown with 55 added to each part, which would be FFAA55, so the colours come
  // from a table and not from a rule.
  EXPECT_EQ(DosRgb(14), 0xFFFF55);
}

}  // namespace
}  // namespace zt::platform::terminal
