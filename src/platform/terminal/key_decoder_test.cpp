// Terminal byte sequences of the common terminals against the PC keys they stand for: each
// terminal's own terminfo entry for the keys it describes, and the forms its modes send.
#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace zt::platform::terminal {
namespace {

using Events = std::vector<InputEvent>;

// Decodes as the keyboard does: bytes, then (when asked) the pause that ends a lone Esc.
Events Decode(std::string_view bytes, bool pause_after = true) {
  // A new decoder for each call, so neither held bytes nor the skipping state of one case can
  // reach the next.
  KeyDecoder decoder;
  Events out;
  decoder.Feed(bytes, out);
  // Feed leaves an unfinished tail in the decoder and Timeout settles it: a held Esc becomes
  // Char(27), half a sequence is dropped. With pause_after false such a tail does not show in the
  // result at all, so a caller that passes false should give complete sequences.
  if (pause_after) decoder.Timeout(out);
  return out;
}

// Wraps each key in the InputEvent variant, so that an expected list can be compared with the
// decoder's output by plain vector equality.
Events Keys(std::initializer_list<Key> keys) {
  Events out;
  for (Key k : keys) out.emplace_back(k);
  return out;
}

// Text for failure messages. Up gives "ext 72; ", Enter gives "char 13; ", and a left press at
// column 10, row 5 gives "mouse 0 b0 @10,5; ", where the first number is the position in
// MouseReport::Kind. No events give an empty string.
std::string Describe(const Events& events) {
  std::string s;
  for (const InputEvent& e : events) {
    // get_if yields null for the other alternative, and the variant has just two, so the std::get
    // in the else branch cannot throw.
    if (auto* k = std::get_if<Key>(&e)) {
      s += k->Extended() ? "ext " + std::to_string(k->scan) : "char " + std::to_string(k->code);
    } else {
      const auto& m = std::get<MouseReport>(e);
      s += "mouse " + std::to_string(static_cast<int>(m.kind)) + " b" + std::to_string(m.button) +
           " @" + std::to_string(m.col) + "," + std::to_string(m.row);
    }
    s += "; ";
  }
  return s;
}

struct Case {
  const char* name;
  // A std::string rather than a C string, because the Ctrl+@ case has to carry a NUL byte, at
  // which a C string would end.
  std::string bytes;
  Events expected;
};

// One test body serves all the tables below; each suite only adds named rows, and the suite name
// shows in the test output which group failed.
class KeyDecoderTable : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, DecodesTo) {
  const Case& c = GetParam();
  Events got = Decode(c.bytes);
  // Whole lists are compared, so a missing, extra or reordered event fails as well as a wrong one.
  // This is how the rows prove that junk produces nothing.
  EXPECT_EQ(got, c.expected) << c.name << ": got " << Describe(got) << " want "
                             << Describe(c.expected);
}

// The extended keys are the plain column of the decoder's scan table; Esc is a character key with
// code 27, not an extended one.
const Key kUp = Key::Ext(72), kDown = Key::Ext(80), kLeft = Key::Ext(75), kRight = Key::Ext(77),
          kHome = Key::Ext(71), kEnd = Key::Ext(79), kPgUp = Key::Ext(73), kPgDn = Key::Ext(81),
          kIns = Key::Ext(82), kDel = Key::Ext(83), kEsc = Key::Char(27);

// The xterm parameter is one more than the modifier bits: in ESC [ 1 ; 5 D the 5 gives 4, which is
// Ctrl, so Left becomes 115. The 2 of a shifted arrow gives 1, Shift, whose column repeats the
// plain code for movement keys. rxvt puts the modifier in the final byte instead: a small letter
// after ESC [ is Shift, after ESC O it is Ctrl, and ^ in place of ~ is Ctrl.
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, KeyDecoderTable,
    testing::Values(
        Case{"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", Keys({kUp, kDown, kRight, kLeft})},
        Case{"application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", Keys({kUp, kDown, kRight, kLeft})},
        Case{"xterm Home End", "\x1b[H\x1b[F", Keys({kHome, kEnd})},
        Case{"application Home End", "\x1bOH\x1bOF", Keys({kHome, kEnd})},
        Case{"vt220 and tmux Home End", "\x1b[1~\x1b[4~", Keys({kHome, kEnd})},
        Case{"rxvt Home End", "\x1b[7~\x1b[8~", Keys({kHome, kEnd})},
        Case{"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", Keys({kPgUp, kPgDn, kIns, kDel})},
        Case{"Shift+arrow is the arrow", "\x1b[1;2A\x1b[b", Keys({kUp, kDown})},
        Case{"Ctrl+Left Right, xterm and rxvt", "\x1b[1;5D\x1b[1;5C\x1bOd\x1bOc",
             Keys({Key::Ext(115), Key::Ext(116), Key::Ext(115), Key::Ext(116)})},
        Case{"Ctrl+Home End PgUp PgDn", "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
             Keys({Key::Ext(119), Key::Ext(117), Key::Ext(132), Key::Ext(118)})},
        Case{"rxvt Ctrl+Home by ^", "\x1b[7^", Keys({Key::Ext(119)})},
        Case{"Shift+Tab", "\x1b[Z", Keys({Key::Ext(15)})}));

// The VT220 numbers have gaps, so the rows cross them: 15 is F5 but 17 is F6, and 21 is F10 but 23
// is F11. For rxvt's Alt+F2 the sequence after the first Esc decodes to F2 (60), which is then
// looked up in the plain column and replaced by its Alt code, 105. In ESC O 5 P the digit gives
// modifier bits 4, so F1 becomes Ctrl+F1, 94.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeyDecoderTable,
    testing::Values(Case{"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS",
                         Keys({Key::Ext(59), Key::Ext(60), Key::Ext(61), Key::Ext(62)})},
                    Case{"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
                         Keys({Key::Ext(59), Key::Ext(60), Key::Ext(61), Key::Ext(62)})},
                    Case{"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[E",
                         Keys({Key::Ext(59), Key::Ext(60), Key::Ext(63)})},
                    Case{"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                         Keys({Key::Ext(63), Key::Ext(64), Key::Ext(65), Key::Ext(66), Key::Ext(67),
                               Key::Ext(68)})},
                    Case{"Ctrl+F3 xterm, vt220 and rxvt", "\x1b[1;5R\x1b[13;5~\x1b[13^",
                         Keys({Key::Ext(96), Key::Ext(96), Key::Ext(96)})},
                    Case{"Alt+F2 xterm, vt220 and rxvt", "\x1b[1;3Q\x1b[12;3~\x1b\x1b[12~",
                         Keys({Key::Ext(105), Key::Ext(105), Key::Ext(105)})},
                    Case{"Alt+F10 xterm and rxvt", "\x1b[21;3~\x1b\x1b[21~",
                         Keys({Key::Ext(113), Key::Ext(113)})},
                    Case{"Shift+F1, old xterm Ctrl+F1", "\x1b[1;2P\x1bO5P",
                         Keys({Key::Ext(84), Key::Ext(94)})},
                    Case{"F11 F12", "\x1b[23~\x1b[24~", Keys({Key::Ext(133), Key::Ext(134)})}));

// Some literals are split after \x1b because a hex escape takes in every hex digit that follows:
// "\x1ba" would be one escape, not Esc and the letter a. Two Esc presses stay held until the
// pause, which then gives them out one at a time.
INSTANTIATE_TEST_SUITE_P(
    PlainAndAlt, KeyDecoderTable,
    testing::Values(
        Case{"Enter, Tab, Ctrl+A", "\r\t\x01", Keys({Key::Char(13), Key::Char(9), Key::Char(1)})},
        Case{"Backspace as DEL and as BS", "\x7f\x08", Keys({Key::Char(8), Key::Char(8)})},
        Case{
            "letters and digits", "aZ9 ~",
            Keys({Key::Char('a'), Key::Char('Z'), Key::Char('9'), Key::Char(' '), Key::Char('~')})},
        Case{"Esc alone", "\x1b", Keys({kEsc})},
        Case{"two Esc presses", "\x1b\x1b", Keys({kEsc, kEsc})},
        Case{"Alt+letters by keyboard row",
             "\x1bq\x1bP\x1b"
             "a\x1bL\x1bz\x1bM",
             Keys({Key::Ext(16), Key::Ext(25), Key::Ext(30), Key::Ext(38), Key::Ext(44),
                   Key::Ext(50)})},
        Case{"Alt+digits",
             "\x1b"
             "1\x1b"
             "9\x1b"
             "0\x1b-\x1b=",
             Keys({Key::Ext(120), Key::Ext(128), Key::Ext(129), Key::Ext(130), Key::Ext(131)})},
        Case{"Alt+O alone", "\x1bO", Keys({Key::Ext(24)})},
        Case{"Alt+[ alone", "\x1b[", Keys({Key::Ext(26)})},
        Case{"Esc then a byte with no Alt form", "\x1b\x01", Keys({kEsc, Key::Char(1)})},
        Case{"Alt with a key of no Alt code is the key, never Esc",
             "\x1b \x1b!\x1b<\x1b~\x1b\"\x1b\xc3\xa9",
             Keys({Key::Char(' '), Key::Char('!'), Key::Char('<'), Key::Char('~'), Key::Char('"'),
                   Key::Char(130)})},
        Case{"Esc Tab is Shift+Tab, as the Linux console sends it", "\x1b\t", Keys({Key::Ext(15)})},
        Case{"Ctrl+@", std::string(1, '\0'), Keys({Key::Ext(3)})},
        Case{"keypad in application mode", "\x1bOp\x1bOy\x1bOM\x1bOk",
             Keys({Key::Char('0'), Key::Char('9'), Key::Char(13), Key::Char('+')})}));

// The smiling face maps to a CP437 code below 32 and is dropped, since it would otherwise act as a
// control key. The stray bytes 0x80, 0x9f and 0xc0 have no Alt meaning once the top bit is
// removed. Half a character of two bytes is dropped at the pause; a single held byte would first
// be tried as an eighth-bit Alt key.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecoderTable,
    testing::Values(Case{"accented letters to CP437", "\xc3\xa9\xc3\xbc\xc3\x87",  // é ü Ç
                         Keys({Key::Char(130), Key::Char(129), Key::Char(128)})},
                    Case{"box drawing and pound sign", "\xe2\x94\x80\xc2\xa3",  // ─ £
                         Keys({Key::Char(196), Key::Char(156)})},
                    Case{"characters the code page lacks are dropped",
                         "a\xe2\x82\xac"
                         "b",  // €
                         Keys({Key::Char('a'), Key::Char('b')})},
                    Case{"a picture of a control code is not that control key",
                         "\xe2\x98\xba",  // ☺
                         Events{}},
                    Case{"a byte that is no UTF-8 is dropped up to the next good byte",
                         "\x80"
                         "a\x9f\xc0"
                         "b",
                         Keys({Key::Char('a'), Key::Char('b')})},
                    Case{"an overlong form is dropped", "\xc0\x80x", Keys({Key::Char('x')})},
                    Case{"half a character at the pause is dropped", "\xe2\x94", Events{}}));

// The braces fill MouseReport in the order of its fields, so reordering them there would change
// what these rows expect.
MouseReport Report(MouseReport::Kind kind, int button, int col, int row) {
  return MouseReport{kind, button, col, row};
}

// X10 sends each value plus 32: 0x2a is column 10 and 0x25 is row 5. Button byte 0x43 gives 35,
// the motion bit 32 with low bits 3, meaning no button, hence -1. 0x23 gives 3, a release that
// cannot name its button, while the SGR release does by ending in a small m. urxvt adds 32 to the
// button only. SGR coordinates are decimal text, so column 300 fits.
INSTANTIATE_TEST_SUITE_P(
    Mouse, KeyDecoderTable,
    testing::Values(
        Case{"SGR press and release", "\x1b[<0;10;5M\x1b[<0;10;5m",
             Events{Report(MouseReport::Kind::kPress, 0, 10, 5),
                    Report(MouseReport::Kind::kRelease, 0, 10, 5)}},
        Case{"SGR right button, motion without and with a button",
             "\x1b[<2;1;1M\x1b[<35;120;40M"
             "\x1b[<32;3;4M",
             Events{Report(MouseReport::Kind::kPress, 2, 1, 1),
                    Report(MouseReport::Kind::kMotion, -1, 120, 40),
                    Report(MouseReport::Kind::kMotion, 0, 3, 4)}},
        Case{"SGR wheel", "\x1b[<64;2;2M", Events{Report(MouseReport::Kind::kWheel, 0, 2, 2)}},
        Case{"X10 press, motion, release", "\x1b[M\x20\x2a\x25\x1b[M\x43\x2b\x25\x1b[M\x23\x2b\x25",
             Events{Report(MouseReport::Kind::kPress, 0, 10, 5),
                    Report(MouseReport::Kind::kMotion, -1, 11, 5),
                    Report(MouseReport::Kind::kRelease, -1, 11, 5)}},
        Case{"urxvt form", "\x1b[32;7;8M", Events{Report(MouseReport::Kind::kPress, 0, 7, 8)}},
        Case{"a mouse report is not typed as keys", "a\x1b[<0;300;200Mb",
             Events{Key::Char('a'), Report(MouseReport::Kind::kPress, 0, 300, 200),
                    Key::Char('b')}}));

// A byte that cannot continue a sequence ends it but is kept, so the Enter and the second Esc are
// still decoded. The 200 digits pass the decoder's limit of 48 held bytes: what is held is
// cleared, further digits are skipped, and the ~ is swallowed as the final byte, leaving just the
// x.
INSTANTIATE_TEST_SUITE_P(
    Junk, KeyDecoderTable,
    testing::Values(Case{"unknown sequences are dropped, not typed",
                         "\x1b[99~\x1b[5x\x1b[?1;2c"
                         "a",
                         Keys({Key::Char('a')})},
                    Case{"a sequence cut by Enter keeps the Enter", "\x1b[1;\r",
                         Keys({Key::Char(13)})},
                    Case{"a sequence cut by a new one", "\x1b[12\x1b[A", Keys({kUp})},
                    Case{"half a sequence at the pause is dropped", "\x1b[1;5", Events{}},
                    Case{"an endless sequence is dropped to its end",
                         "\x1b[" + std::string(200, '1') + "~x", Keys({Key::Char('x')})}));

// What the terminals send outside their terminfo entries: modes the program does not set or
// cannot rely on being set, and the Alt forms.
INSTANTIATE_TEST_SUITE_P(
    TerminalModes, KeyDecoderTable,
    testing::Values(
        Case{"xterm, st, kitty, alacritty: cursor keys before keypad-transmit mode",
             "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
             Keys({kUp, kDown, kRight, kLeft, kHome, kEnd})},
        Case{"st outside keypad-transmit mode: Delete, Insert, End", "\x1b[P\x1b[4h\x1b[4~",
             Keys({kDel, kIns, kEnd})},
        Case{"st outside keypad-transmit mode: Shift+Insert, Shift+Delete, Shift+Home, Shift+End",
             "\x1b[4l\x1b[2K\x1b[2J\x1b[K", Keys({kIns, kDel, kHome, kEnd})},
        Case{"st outside keypad-transmit mode: Ctrl+Insert, Ctrl+End", "\x1b[L\x1b[J",
             Keys({Key::Ext(146), Key::Ext(117)})},
        Case{"xterm, st, kitty, alacritty, screen: Alt+A, Alt+1 with meta sending Esc",
             "\x1b"
             "a\x1b"
             "1",
             Keys({Key::Ext(30), Key::Ext(120)})},
        Case{"xterm eightBitInput, console meta-bit mode: Alt+1, Alt+A, Space, Alt+Shift+Z",
             "\xb1\xe1 \xda", Keys({Key::Ext(120), Key::Ext(30), Key::Char(' '), Key::Ext(44)})},
        Case{"eighth-bit Alt+A held alone until the pause", "\xe1", Keys({Key::Ext(30)})},
        Case{"eighth-bit Alt+Backspace and Alt+Enter", "\xff\x8d",
             Keys({Key::Ext(14), Key::Ext(28)})},
        Case{"a UTF-8 letter is still the letter", "\xc3\xa1\xc2\xb1",  // á ±
             Keys({Key::Char(160), Key::Char(241)})},
        Case{"xterm, st, kitty, alacritty: Ctrl+arrows, Ctrl+Home, Ctrl+PgDn",
             "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[6;5~",
             Keys({Key::Ext(115), Key::Ext(116), Key::Ext(119), Key::Ext(118)})},
        Case{"urxvt: Alt+F2, Alt+F10, Ctrl+F3, Ctrl+arrows, Ctrl+End",
             "\x1b\x1b[12~\x1b\x1b[21~\x1b[13^\x1bOd\x1bOc\x1b[8^",
             Keys({Key::Ext(105), Key::Ext(113), Key::Ext(96), Key::Ext(115), Key::Ext(116),
                   Key::Ext(117)})},
        Case{"urxvt: Alt+A is Esc a, Shift+Tab",
             "\x1b"
             "a\x1b[Z",
             Keys({Key::Ext(30), Key::Ext(15)})},
        Case{"Linux console: F1-F5, Home End Ins Del, Shift+Tab, Alt+A",
             "\x1b[[A\x1b[[E\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b\t\x1b"
             "a",
             Keys({Key::Ext(59), Key::Ext(63), kHome, kEnd, kIns, kDel, Key::Ext(15),
                   Key::Ext(30)})},
        Case{"kitty, alacritty, xterm: Alt+F2, Alt+F10, Ctrl+F3 (modifier parameters)",
             "\x1b[1;3Q\x1b[21;3~\x1b[1;5R", Keys({Key::Ext(105), Key::Ext(113), Key::Ext(96)})}));

// A PC key and the terminfo capability of the key a terminal sends for it.
struct Capability {
  // The terminfo short name, as tigetstr takes it.
  const char* name;
  Key key;
};

// Looked up for every terminal in the list. The closing count in the test allows one absent
// capability, so a key added here must be described by all those entries.
const std::vector<Capability> kPlainKeys = {
    {"kcuu1", kUp},          {"kcud1", kDown},       {"kcub1", kLeft},
    {"kcuf1", kRight},       {"khome", kHome},       {"kend", kEnd},
    {"kpp", kPgUp},          {"knp", kPgDn},         {"kich1", kIns},
    {"kdch1", kDel},         {"kf1", Key::Ext(59)},  {"kf2", Key::Ext(60)},
    {"kf3", Key::Ext(61)},   {"kf4", Key::Ext(62)},  {"kf5", Key::Ext(63)},
    {"kf6", Key::Ext(64)},   {"kf7", Key::Ext(65)},  {"kf8", Key::Ext(66)},
    {"kf9", Key::Ext(67)},   {"kf10", Key::Ext(68)}, {"kf11", Key::Ext(133)},
    {"kf12", Key::Ext(134)}, {"kcbt", Key::Ext(15)},
};
// The xterm numbering of modified function keys: Shift+F1 is kf13, Ctrl+F1 kf25, Alt+F1 kf49.
const std::vector<Capability> kModifiedKeys = {
    {"kf13", Key::Ext(84)},
    {"kf27", Key::Ext(96)},  // Shift+F1, Ctrl+F3
    {"kf50", Key::Ext(105)},
    {"kf58", Key::Ext(113)},  // Alt+F2, Alt+F10
};

struct TerminalEntry {
  const char* term;
  bool xterm_modifiers;  // its entry numbers the modified function keys as xterm does
};

// A fixture of its own, because its parameter is a terminal and not a byte sequence: the bytes
// come from the terminfo database of the machine running the test.
class TerminfoKeys : public testing::TestWithParam<TerminalEntry> {};

// Every key the program uses, as the terminal's terminfo entry (ncurses-base, ncurses-term)
// says the terminal sends it in keypad-transmit mode, which the program sets.
TEST_P(TerminfoKeys, EachKeyOfTheEntryDecodesToItsPcKey) {
  const TerminalEntry& entry = GetParam();
  // setupterm wants a descriptor for its output; the null device lets the test run without a
  // terminal.
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  // With a place for the error code, setupterm returns a failure; given a null pointer it would
  // print a message and exit the whole test program.
  int error = 0;
  int loaded = setupterm(entry.term, null_fd, &error);
  // Closed before the assertion below, which returns from the test when it fails and would leave
  // the descriptor open.
  close(null_fd);
  ASSERT_EQ(loaded, OK) << "no terminfo entry for " << entry.term
                        << " (scripts/install-deps.sh installs ncurses-term)";
  // A copy, since the modified keys may be appended and the shared table must stay the same for
  // the next terminal.
  std::vector<Capability> wanted = kPlainKeys;
  if (entry.xterm_modifiers)
    wanted.insert(wanted.end(), kModifiedKeys.begin(), kModifiedKeys.end());
  int described = 0;
  for (const Capability& cap : wanted) {
    char* value = tigetstr(const_cast<char*>(cap.name));
    // tigetstr has two failure values: null when the entry lacks the capability, and -1 when the
    // name is not a string capability. Neither may be read as text.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
      // Only Shift+Tab may be missing (st describes none).
      EXPECT_STREQ(cap.name, "kcbt") << entry.term << " lacks " << cap.name;
      continue;
    }
    ++described;
    Events got = Decode(value);
    // The whole string must give exactly one key; a sequence understood only in part would leave
    // extra events and fail here.
    EXPECT_EQ(got, Keys({cap.key})) << entry.term << " " << cap.name << ": got " << Describe(got);
  }
  // Keeps the loop from passing by skipping: with 23 plain keys at least 22 must be found, with
  // the 4 modified ones at least 26 of 27.
  EXPECT_GE(described, static_cast<int>(wanted.size()) - 1);
  // Frees the entry loaded for this parameter. The strings from tigetstr belong to it, so this has
  // to come after the last use of them.
  del_curterm(cur_term);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminfoKeys,
    testing::Values(TerminalEntry{"xterm", true}, TerminalEntry{"xterm-256color", true},
                    TerminalEntry{"screen", false}, TerminalEntry{"screen-256color", false},
                    TerminalEntry{"st-256color", true},
                    TerminalEntry{"rxvt-unicode-256color", false}, TerminalEntry{"kitty", true},
                    TerminalEntry{"alacritty", true}, TerminalEntry{"linux", false},
                    TerminalEntry{"tmux-256color", true}),
    [](const testing::TestParamInfo<TerminalEntry>& param_info) {
      // Test names may hold only letters, digits and underscores and must differ within the suite:
      // "xterm-256color" becomes "xterm_256color". A new terminal must still be distinct after
      // this replacement.
      std::string name = param_info.param.term;
      for (char& c : name) {
        // isalnum is undefined for negative values, which a plain char can have.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Timeout is not called here, so every key seen comes from Feed alone, and the held Esc must never
// show up as a key.
TEST(KeyDecoder, EscWaitsForThePauseButKeysDoNot) {
  KeyDecoder decoder;
  Events out;
  decoder.Feed("a\x1b", out);
  EXPECT_EQ(out, Keys({Key::Char('a')}));
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.PendingSize(), 1u);
  decoder.Feed("[", out);
  // Two bytes could still be Alt+[, so nothing is given out yet; the caller can use this size to
  // choose how long to wait.
  EXPECT_EQ(decoder.PendingSize(), 2u);
  decoder.Feed("A", out);  // the rest of the sequence came before the pause
  EXPECT_EQ(out, Keys({Key::Char('a'), kUp}));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, SplitSequenceDecodesAsWhole) {
  // Four events: Ctrl+F3, a mouse press, an accented letter and rxvt's Alt+F2. Each has a point
  // where the bytes so far could be mistaken for something else, such as 0xc3 alone for an
  // eighth-bit Alt key.
  const std::string bytes = "\x1b[1;5R\x1b[<0;10;5M\xc3\xa9\x1b\x1b[12~";
  // Decoded without the pause, so each sequence has to be completed by its own last byte.
  Events whole = Decode(bytes, false);
  KeyDecoder decoder;
  Events parts;
  // The view points at the loop variable and is good for this one call; the decoder keeps its own
  // copy of bytes it must hold.
  for (char c : bytes) decoder.Feed(std::string_view(&c, 1), parts);
  EXPECT_EQ(parts, whole);
  // Without the count, two equally empty or equally wrong results would pass the comparison above.
  EXPECT_EQ(whole.size(), 4u) << Describe(whole);
}

}  // namespace
}  // namespace zt::platform::terminal
