// Terminal input decoding: the xterm, VT220, rxvt, st, Linux console, GNU screen and tmux
// forms of the cursor and function keys, ESC-prefixed and eighth-bit Alt keys, UTF-8
// characters and mouse reports.
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace zt::platform::terminal {
namespace {

constexpr unsigned char kEsc = 0x1B;
// Longer than any key or mouse report; an unfinished sequence past this is junk.
constexpr std::size_t kMaxSequence = 48;
// Parameters beyond this are nonsense; capping keeps the arithmetic safe.
constexpr int kMaxParam = 9999;

enum class Named { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };
constexpr int kNamedCount = 10 + 12;  // the ten movement keys, then F1-F12

constexpr int Index(Named n) {
  return static_cast<int>(n);
}
constexpr int FKey(int n) {
  return Index(Named::kF1) + n - 1;
}  // n = 1..12

// Scan codes by modifier: plain, Shift, Ctrl, Alt. Shift leaves the movement keys alone.
struct ScanRow {
  unsigned char plain, shift, ctrl, alt;
};
constexpr std::array<ScanRow, kNamedCount> kScans = {{
    {72, 72, 141, 152},  // Up
    {80, 80, 145, 160},  // Down
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {71, 71, 119, 151},  // Home
    {79, 79, 117, 159},  // End
    {73, 73, 132, 153},  // PgUp
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
}};

// Modifier bits of the xterm parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

Key Compose(int named, int mods) {
  const ScanRow& row = kScans[static_cast<std::size_t>(named)];
  if (mods & kAlt) return Key::Ext(row.alt);
  if (mods & kCtrl) return Key::Ext(row.ctrl);
  if (mods & kShift) return Key::Ext(row.shift);
  return Key::Ext(row.plain);
}

// The Alt form of a key already decoded (rxvt sends Alt as an ESC before the sequence).
std::optional<Key> AltOf(Key key) {
  if (!key.Extended()) return std::nullopt;
  for (const ScanRow& row : kScans) {
    if (row.plain == key.scan) return Key::Ext(row.alt);
  }
  return std::nullopt;
}

// Alt with a key of the main block, sent as ESC and the key's own byte.
std::optional<Key> AltByte(unsigned char c) {
  if (unsigned char s = scan::AltLetter(static_cast<char>(c))) return Key::Ext(s);
  if (unsigned char s = scan::AltDigit(static_cast<char>(c))) return Key::Ext(s);
  switch (c) {
    case '[':
      return Key::Ext(26);
    case ']':
      return Key::Ext(27);
    case ';':
      return Key::Ext(39);
    case '\'':
      return Key::Ext(40);
    case '`':
      return Key::Ext(41);
    case '\\':
      return Key::Ext(43);
    case ',':
      return Key::Ext(51);
    case '.':
      return Key::Ext(52);
    case '/':
      return Key::Ext(53);
    case 0x7F:
    case 0x08:
      return Key::Ext(14);  // Alt+Backspace
    case 0x0D:
      return Key::Ext(28);  // Alt+Enter
    default:
      return std::nullopt;
  }
}

// A single byte below 128 as the PC keyboard gives it.
Key AsciiKey(unsigned char c) {
  if (c == 0x7F) return Key::Char(8);  // the terminal's Backspace
  if (c == 0x00) return Key::Ext(3);   // Ctrl+@
  return Key::Char(c);
}

std::vector<int> Params(std::string_view text) {
  std::vector<int> params(1, -1);  // -1: left out, the default applies
  for (char c : text) {
    if (c == ';' || c == ':') {
      params.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& p = params.back();
      p = std::min(kMaxParam, (p < 0 ? 0 : p * 10) + (c - '0'));
    }
  }
  return params;
}

int Param(const std::vector<int>& params, std::size_t i, int fallback) {
  return i < params.size() && params[i] >= 0 ? params[i] : fallback;
}

int ModifierBits(const std::vector<int>& params) {
  int m = Param(params, 1, 1);
  return m >= 1 ? m - 1 : 0;
}

// The key numbers of the VT220 "CSI n ~" form.
std::optional<int> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return Index(Named::kHome);
    case 2:
      return Index(Named::kIns);
    case 3:
      return Index(Named::kDel);
    case 4:
    case 8:
      return Index(Named::kEnd);
    case 5:
      return Index(Named::kPgUp);
    case 6:
      return Index(Named::kPgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FKey(n - 11);
    case 23:
    case 24:
      return FKey(n - 12);
    default:
      return std::nullopt;
  }
}

// Cursor keys and the first four function keys by their final letter (CSI and SS3 alike).
std::optional<int> LetterKey(unsigned char c) {
  switch (c) {
    case 'A':
      return Index(Named::kUp);
    case 'B':
      return Index(Named::kDown);
    case 'C':
      return Index(Named::kRight);
    case 'D':
      return Index(Named::kLeft);
    case 'H':
      return Index(Named::kHome);
    case 'F':
      return Index(Named::kEnd);
    case 'P':
      return FKey(1);
    case 'Q':
      return FKey(2);
    case 'R':
      return FKey(3);
    case 'S':
      return FKey(4);
    default:
      return std::nullopt;
  }
}

// Mouse button byte of the X10, urxvt and SGR forms into a report.
std::optional<MouseReport> MouseFrom(int b, int col, int row, bool sgr_release) {
  if (col < 1 || row < 1 || b < 0) return std::nullopt;
  if (b & 128) return std::nullopt;  // buttons 8-11: nothing to do with them
  MouseReport r;
  r.col = std::min(col, kMaxParam);
  r.row = std::min(row, kMaxParam);
  int low = b & 3;
  if (b & 64) {
    r.kind = MouseReport::Kind::kWheel;
    r.button = low;
  } else if (b & 32) {
    r.kind = MouseReport::Kind::kMotion;
    r.button = low == 3 ? -1 : low;
  } else if (sgr_release || low == 3) {
    r.kind = MouseReport::Kind::kRelease;
    r.button = low == 3 ? -1 : low;
  } else {
    r.kind = MouseReport::Kind::kPress;
    r.button = low;
  }
  return r;
}

// What one pass over the held bytes found.
struct Step {
  bool need_more = false;
  std::size_t consumed = 0;
};

void Emit(std::optional<Key> key, std::vector<InputEvent>& out) {
  if (key) out.emplace_back(*key);
}

// A complete CSI sequence: parameter text, intermediate bytes and the final byte.
void InterpretCsi(std::string_view param_text, unsigned char final_byte,
                  std::vector<InputEvent>& out) {
  if (!param_text.empty() && (param_text[0] < '0' || param_text[0] > ';')) {
    return;  // private forms (?, >, =) are answers to queries this program never makes
  }
  std::vector<int> params = Params(param_text);
  int mods = ModifierBits(params);
  if (final_byte == 'P' && param_text.empty()) {
    // A bare CSI P is no function key of any terminal (F1 is SS3 P, or CSI 1;m P with a
    // modifier): it is st's Delete outside keypad-transmit mode.
    out.emplace_back(Compose(Index(Named::kDel), 0));
    return;
  }
  if (auto named = LetterKey(final_byte)) {
    out.emplace_back(Compose(*named, mods));
    return;
  }
  const bool bare = param_text.empty();
  switch (final_byte) {
    case 'Z':
      out.emplace_back(Key::Ext(scan::kShiftTab));
      return;
    // st outside keypad-transmit mode sends editing functions of the VT100 for the editing
    // keys: Insert as "set insert mode", Delete as "delete character" and so on. Shift leaves
    // these keys alone, as it does on the PC.
    case 'h':
    case 'l':  // Insert, Shift+Insert
      if (Param(params, 0, 0) == 4 && params.size() == 1) {
        out.emplace_back(Compose(Index(Named::kIns), 0));
      }
      return;
    case 'L':  // Ctrl+Insert
      if (bare) out.emplace_back(Compose(Index(Named::kIns), kCtrl));
      return;
    case 'K':  // Shift+End, Shift+Delete (erase line)
      if (bare) out.emplace_back(Compose(Index(Named::kEnd), 0));
      if (params.size() == 1 && params[0] == 2) out.emplace_back(Compose(Index(Named::kDel), 0));
      return;
    case 'J':  // Ctrl+End, Shift+Home (erase display)
      if (bare) out.emplace_back(Compose(Index(Named::kEnd), kCtrl));
      if (params.size() == 1 && params[0] == 2) out.emplace_back(Compose(Index(Named::kHome), 0));
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt Shift+arrows
      out.emplace_back(
          Compose(*LetterKey(static_cast<unsigned char>(final_byte - 'a' + 'A')), kShift));
      return;
    case '~':
    case '^':
    case '$':
    case '@': {
      auto named = TildeKey(Param(params, 0, 0));
      if (!named) return;
      if (final_byte == '^') mods |= kCtrl;  // rxvt marks modifiers by the final byte
      if (final_byte == '$') mods |= kShift;
      if (final_byte == '@') mods |= kCtrl | kShift;
      out.emplace_back(Compose(*named, mods));
      return;
    }
    case 'M':  // urxvt mouse: CSI b ; x ; y M
      if (params.size() == 3) {
        if (auto r = MouseFrom(Param(params, 0, 0) - 32, Param(params, 1, 0), Param(params, 2, 0),
                               false)) {
          out.emplace_back(*r);
        }
      }
      return;
    default:
      return;  // unknown: dropped rather than typed as text
  }
}

// ESC [ ... starting at index 2 of buf.
Step ParseCsi(std::string_view buf, bool timeout, std::vector<InputEvent>& out) {
  const std::size_t n = buf.size();
  if (n == 2) {
    if (!timeout) return {true, 0};
    Emit(AltByte('['), out);
    return {false, 2};
  }
  unsigned char c2 = static_cast<unsigned char>(buf[2]);
  if (c2 == 'M') {  // X10 mouse: three bytes, each value + 32
    if (n < 6) return {!timeout, timeout ? n : 0};
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(buf[i]) - 32; };
    if (auto r = MouseFrom(b(3), b(4), b(5), false)) out.emplace_back(*r);
    return {false, 6};
  }
  if (c2 == '[') {  // Linux console F1-F5: ESC [ [ A .. E
    if (n < 4) return {!timeout, timeout ? n : 0};
    unsigned char c3 = static_cast<unsigned char>(buf[3]);
    if (c3 >= 'A' && c3 <= 'E') out.emplace_back(Compose(FKey(c3 - 'A' + 1), 0));
    return {false, 4};
  }
  bool sgr = c2 == '<';
  std::size_t j = sgr ? 3 : 2;
  while (j < n && buf[j] >= 0x30 && buf[j] <= 0x3F) ++j;
  std::size_t params_end = j;
  // rxvt ends "CSI n $" with the dollar, which is an intermediate byte elsewhere.
  bool dollar_final = j < n && buf[j] == '$' && !sgr;
  if (!dollar_final) {
    while (j < n && buf[j] >= 0x20 && buf[j] <= 0x2F) ++j;
  }
  if (j == n) {
    if (timeout) return {false, n};  // half a sequence: dropped
    return {true, 0};
  }
  unsigned char final_byte = static_cast<unsigned char>(buf[j]);
  if (final_byte < 0x40 && !dollar_final) return {false, j};  // cut short: drop what came
  if (final_byte > 0x7E) return {false, j};
  std::string_view param_text = buf.substr(sgr ? 3 : 2, params_end - (sgr ? 3 : 2));
  bool has_intermediate = j > params_end && !dollar_final;
  if (sgr) {
    if ((final_byte == 'M' || final_byte == 'm') && !has_intermediate) {
      std::vector<int> p = Params(param_text);
      if (p.size() == 3) {
        if (auto r =
                MouseFrom(Param(p, 0, -1), Param(p, 1, 0), Param(p, 2, 0), final_byte == 'm')) {
          out.emplace_back(*r);
        }
      }
    }
  } else if (!has_intermediate) {
    InterpretCsi(param_text, final_byte, out);
  }
  return {false, j + 1};
}

// ESC O ... (SS3) starting at index 2 of buf.
Step ParseSs3(std::string_view buf, bool timeout, std::vector<InputEvent>& out) {
  const std::size_t n = buf.size();
  if (n == 2) {
    if (!timeout) return {true, 0};
    Emit(AltByte('O'), out);
    return {false, 2};
  }
  unsigned char c = static_cast<unsigned char>(buf[2]);
  int mods = 0;
  std::size_t final_at = 2;
  if (c >= '1' && c <= '9') {  // old xterm: ESC O 5 P for Ctrl+F1
    if (n < 4) return {!timeout, timeout ? n : 0};
    mods = c - '1';
    final_at = 3;
    c = static_cast<unsigned char>(buf[3]);
  }
  if (auto named = LetterKey(c)) {
    out.emplace_back(Compose(*named, mods));
    return {false, final_at + 1};
  }
  if (c >= 'a' && c <= 'd') {  // rxvt Ctrl+arrows
    out.emplace_back(Compose(*LetterKey(static_cast<unsigned char>(c - 'a' + 'A')), kCtrl));
    return {false, final_at + 1};
  }
  // The numeric keypad in application mode.
  constexpr std::string_view kKeypad = "pqrstuvwxyjkmnolX";
  constexpr std::string_view kKeypadChars = "0123456789*+-./,=";
  if (auto i = kKeypad.find(static_cast<char>(c)); i != std::string_view::npos) {
    out.emplace_back(Key::Char(static_cast<unsigned char>(kKeypadChars[i])));
    return {false, final_at + 1};
  }
  if (c == 'M') {
    out.emplace_back(Key::Char(13));
    return {false, final_at + 1};
  }
  if (final_at == 3) return {false, 4};  // an unknown modified key: dropped
  // Not a sequence after all: Alt+O (Shift+O typed with Alt), then the byte on its own.
  Emit(AltByte('O'), out);
  return {false, 2};
}

// One UTF-8 character starting at index 0 of buf (its first byte is 0x80 or above). Bytes
// that are no UTF-8 are dropped, up to the byte that broke the character.
// A byte that cannot be UTF-8 where it stands: a terminal that marks Alt by the eighth bit
// (xterm's eightBitInput, the console's meta-bit mode) sent a key of the main block with Alt.
// Only keys that have an Alt code are taken; any other such byte is junk.
std::optional<Key> EighthBitAlt(unsigned char c) {
  return AltByte(static_cast<unsigned char>(c & 0x7F));
}

Step ParseUtf8(std::string_view buf, bool timeout, std::vector<InputEvent>& out) {
  const Utf8Step step = DecodeUtf8(buf);
  const unsigned char first = static_cast<unsigned char>(buf[0]);
  switch (step.kind) {
    case Utf8Step::Kind::kIncomplete:
      if (!timeout) return {true, 0};
      if (buf.size() == 1) Emit(EighthBitAlt(first), out);
      return {false, buf.size()};
    case Utf8Step::Kind::kInvalid:
      if (step.length == 1) Emit(EighthBitAlt(first), out);
      return {false, step.length};
    case Utf8Step::Kind::kChar:
      break;
  }
  // Characters the code page lacks are dropped; so are those that would arrive as control
  // codes (the CP437 pictures of 1-31), which would act as keys instead of being typed.
  if (auto b = UnicodeToCp437(step.cp); b && *b >= 32) out.emplace_back(Key::Char(*b));
  return {false, step.length};
}

// One key or report from the start of buf.
Step ParseOne(std::string_view buf, bool timeout, std::vector<InputEvent>& out) {
  unsigned char c0 = static_cast<unsigned char>(buf[0]);
  if (c0 >= 0x80) return ParseUtf8(buf, timeout, out);
  if (c0 != kEsc) {
    out.emplace_back(AsciiKey(c0));
    return {false, 1};
  }
  if (buf.size() == 1) {
    if (!timeout) return {true, 0};
    out.emplace_back(Key::Char(27));
    return {false, 1};
  }
  unsigned char c1 = static_cast<unsigned char>(buf[1]);
  if (c1 == '[') return ParseCsi(buf, timeout, out);
  if (c1 == 'O') return ParseSs3(buf, timeout, out);
  if (c1 == kEsc) {
    // rxvt sends Alt+F2 as ESC before the F2 sequence; two Esc presses are two keys.
    if (buf.size() == 2) {
      if (!timeout) return {true, 0};
      out.emplace_back(Key::Char(27));
      return {false, 1};
    }
    unsigned char c2 = static_cast<unsigned char>(buf[2]);
    if (c2 != '[' && c2 != 'O') {
      out.emplace_back(Key::Char(27));
      return {false, 1};
    }
    std::vector<InputEvent> inner;
    Step step = ParseOne(buf.substr(1), timeout, inner);
    if (step.need_more) return step;
    std::optional<Key> alt;
    if (inner.size() == 1 && std::holds_alternative<Key>(inner[0]) && step.consumed > 2) {
      alt = AltOf(std::get<Key>(inner[0]));
    }
    if (alt) {
      out.emplace_back(*alt);
      return {false, step.consumed + 1};
    }
    out.emplace_back(Key::Char(27));  // the rest is decoded again on its own
    return {false, 1};
  }
  if (auto alt = AltByte(c1)) {
    out.emplace_back(*alt);
    return {false, 2};
  }
  // The Linux console's back-tab is Esc Tab (its terminfo kcbt); Alt+Tab, the other key that
  // could send it, is the window manager's and never reaches a program.
  if (c1 == '\t') {
    out.emplace_back(Key::Ext(scan::kShiftTab));
    return {false, 2};
  }
  // Alt with a key that has no code of its own (Alt+Space, Alt+Shift+1, Alt with an accented
  // letter) is that key: an Esc in front of it would give up the prompt.
  if (c1 >= 0x20 && c1 < 0x7F) {
    out.emplace_back(Key::Char(c1));
    return {false, 2};
  }
  if (c1 >= 0x80) {
    const Step step = ParseUtf8(buf.substr(1), timeout, out);
    if (step.need_more) return step;
    return {false, step.consumed + 1};
  }
  // Esc followed by a control byte with no Alt form: the Esc, then that byte on its own.
  out.emplace_back(Key::Char(27));
  return {false, 1};
}

}  // namespace

void KeyDecoder::Resolve(bool timeout, std::vector<InputEvent>& out) {
  while (!pending_.empty()) {
    Step step = ParseOne(pending_, timeout, out);
    if (step.need_more) {
      if (pending_.size() > kMaxSequence) {
        pending_.clear();
        skipping_ = true;
      }
      return;
    }
    pending_.erase(0, std::max<std::size_t>(step.consumed, 1));
  }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (skipping_) {
      if (c >= 0x20 && c <= 0x3F) continue;
      skipping_ = false;
      if (c >= 0x40 && c <= 0x7E) continue;  // the final byte of the junk
    }
    pending_ += ch;
    // Only an unfinished sequence waits: a plain byte is decoded at once.
    Resolve(false, out);
  }
}

void KeyDecoder::Timeout(std::vector<InputEvent>& out) {
  skipping_ = false;
  Resolve(true, out);
}

}  // namespace zt::platform::terminal
