// Character-set detection and the decoders to CP437.
#include "gedcom/charset.h"

#include <algorithm>
#include <array>

#include "gedcom/transliterate.h"
#include "platform/cp437.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace zt::gedcom {
namespace {

// Finds the character set of a text and turns its bytes into CP437 or UTF-8. The set comes from
// the first bytes or from a declared name. Convert and Utf8 then share one path: Decode fills
// points_ with code points, each mark after its letter, and Compose joins them in place. Convert
// goes on to romanise where needed and lets Emit write CP437. Decode clears points_ each time,
// while the counters add up over calls. Utf16ToUtf8 is a separate stream step, because Decode
// reads the UTF-16 sets as UTF-8.
struct ComposeEntry {
  char32_t base;
  char32_t mark;
  char32_t composed;
};
// The rows of kFold must ascend by cp, as ClosestCp437 finds them by binary search, and text must
// not be null, since a string is built from it.
struct FoldEntry {
  char32_t cp;
  const char* text;
};
#include "gedcom/unicode_tables.inc"

// Stands in for bytes and UTF-16 units that have no character, so that damage stays visible in the
// output instead of vanishing.
constexpr char32_t kReplacement = 0xFFFD;

// 0x80-0x9F of CP1252; 0xA0-0xFF are Latin-1.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ANSEL 0xA0-0xFF with the GEDCOM additions (0xBE, 0xBF, 0xCD-0xCF); 0xE0 onward are the
// combining marks, which ANSEL writes before their letter.
constexpr std::array<char32_t, 96> kAnselHigh = {
    0,      0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9,  // A0
    0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, 0,       // A8
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA,  // B0
    0x0131, 0x00A3, 0x00F0, 0,      0x01A1, 0x01B0, 0x25A1, 0x25A0,  // B8
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF,  // C0
    0x20AC, 0,      0,      0,      0,      0x1D49, 0x1D52, 0x00DF,  // C8
    0,      0,      0,      0,      0,      0,      0,      0,       // D0
    0,      0,      0,      0,      0,      0,      0,      0,       // D8
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307,  // E0
    0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310,  // E8
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326,  // F0
    0x031C, 0x032E, 0xFE22, 0xFE23, 0,      0,      0x0313, 0,       // F8
};

}  // namespace

const char* CharsetName(Charset charset) {
  switch (charset) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kUtf16Le:
      return "UTF-16LE";
    case Charset::kUtf16Be:
      return "UTF-16BE";
    case Charset::kAnsel:
      return "ANSEL";
    case Charset::kAscii:
      return "ASCII";
    case Charset::kAnsi:
      return "ANSI";
    case Charset::kCp437:
      return "IBMPC";
    case Charset::kMacRoman:
      return "MACINTOSH";
  }
  return "?";
}

Sniffed SniffCharset(std::string_view b) {
  // Past the end this gives 256, which no byte equals, so short or empty input fails the
  // comparisons without a length test.
  auto at = [&](std::size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 256; };
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return {true, Charset::kUtf8, 3};
  if (at(0) == 0xFF && at(1) == 0xFE) return {true, Charset::kUtf16Le, 2};
  if (at(0) == 0xFE && at(1) == 0xFF) return {true, Charset::kUtf16Be, 2};
  // Without a mark, UTF-16 still shows itself by the zero byte beside the level digit "0".
  if (at(0) == '0' && at(1) == 0) return {true, Charset::kUtf16Le, 0};
  if (at(0) == 0 && at(1) == '0') return {true, Charset::kUtf16Be, 0};
  return {};
}

NamedCharset CharsetFromName(std::string_view value) {
  std::string name = Upper(Trim(value));
  // Inner blanks go too, so "ibm windows" is matched as IBMWINDOWS.
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (name == "UTF-8" || name == "UTF8" || name == "UNICODE8") return {true, Charset::kUtf8};
  if (name == "UNICODE" || name == "UTF-16" || name == "UTF16") {
    return {true, Charset::kUtf16Le};  // only reached without zero bytes: the sniff decides
  }
  if (name == "ANSEL") return {true, Charset::kAnsel};
  if (name == "ASCII" || name == "US-ASCII") return {true, Charset::kAscii};
  if (name == "ANSI" || name == "WINDOWS" || name == "IBMWINDOWS" || name == "CP1252" ||
      name == "WINDOWS-1252" || name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1") {
    return {true, Charset::kAnsi};
  }
  if (name == "IBMPC" || name == "IBMDOS" || name == "CP437" || name == "IBM-PC" ||
      name == "MSDOS") {
    return {true, Charset::kCp437};
  }
  if (name == "MACINTOSH" || name == "MACROMAN" || name == "MAC" || name == "X-MAC-ROMAN") {
    return {true, Charset::kMacRoman};
  }
  // An unknown name still carries a usable set, and the false tells the caller that it was not
  // recognised.
  return {false, Charset::kAnsi};
}

// Bytes that CP1252 leaves unassigned, such as 0x81, give 0. Byte 0 gives 0 as well, so a caller
// has to look at the byte to tell the two apart.
char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

char32_t MacRomanToUnicode(unsigned char byte) {
  // 0xDB is the euro sign since Mac OS 8.5; 0xF0 the maker's logo in the private use area.
  static constexpr std::array<char32_t, 128> kHigh = {
      0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
      0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
      0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
      0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
      0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
      0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
      0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
      0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
      0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
      0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
      0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
      0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};
  return byte < 0x80 ? byte : kHigh[byte - 0x80];
}

// A result of 0 means no character: 0x80 to 0x9F and the holes of the table. Byte 0 also gives 0,
// so Decode counts it as invalid in ANSEL text.
char32_t AnselToUnicode(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xA0) return 0;
  return kAnselHigh[byte - 0xA0];
}

// The 0xFE20 block has to be included because ANSEL's half marks map into it, and Decode must move
// those behind their letter like the others.
bool IsCombiningMark(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
         (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF);
}

char32_t ComposePair(char32_t base, char32_t mark) {
  const auto* end = std::end(kCompose);
  // Needs kCompose sorted by base, then mark. The search stops at the first pair not below the
  // key, which may be a different pair, hence the equality test after it.
  const auto* it = std::lower_bound(std::begin(kCompose), end, std::pair{base, mark},
                                    [](const ComposeEntry& e, std::pair<char32_t, char32_t> k) {
                                      return std::pair{e.base, e.mark} < k;
                                    });
  if (it != end && it->base == base && it->mark == mark) return it->composed;
  return 0;
}

std::string ClosestCp437(char32_t cp) {
  // Codes below 0x20 and 0x7F have CP437 glyphs but act as control codes in text, so a match there
  // is refused and the fold table is tried instead.
  if (auto b = UnicodeToCp437(cp); b && *b >= 0x20 && *b != 0x7F) {
    return std::string(1, static_cast<char>(*b));
  }
  const auto* end = std::end(kFold);
  const auto* it = std::lower_bound(std::begin(kFold), end, cp,
                                    [](const FoldEntry& e, char32_t k) { return e.cp < k; });
  if (it != end && it->cp == cp) return it->text;
  return {};
}

// Control characters count as shown, although Emit blanks or drops them, so they are no reason to
// romanise.
bool Cp437Shows(char32_t cp) {
  if (cp < 0x80) return true;
  return !ClosestCp437(cp).empty();
}

// The latin pointer is only stored here; Convert passes it on when it first has to make a
// Romaniser.
Cp437Converter::Cp437Converter(Charset charset, SharedTransliteration* latin)
    : charset_(charset), latin_(latin) {}
Cp437Converter::~Cp437Converter() = default;

// Replaces points_ and adds to invalid_ and, for ANSEL, replaced_. With a UTF-16 set, raw must
// already be UTF-8, the form Utf16ToUtf8 writes.
void Cp437Converter::Decode(std::string_view raw) {
  points_.clear();
  const auto n = raw.size();
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(raw[k]); };
  switch (charset_) {
    case Charset::kUtf8:
    case Charset::kUtf16Le:
    case Charset::kUtf16Be:
      while (i < n) {
        const Utf8Step step = DecodeUtf8(raw.substr(i));
        if (step.kind == Utf8Step::Kind::kChar) {
          points_.push_back(step.cp);
          i += step.length;
          continue;
        }
        // A stray byte in a UTF-8 file is nearly always Windows text pasted in: each byte of
        // a broken character is read as CP1252 on its own.
        ++invalid_;
        // Only one byte is consumed, so decoding picks up again at the very next one. A lone 0xE9
        // becomes U+00E9, while 0x81 has no CP1252 character and becomes U+FFFD.
        char32_t fallback = Cp1252ToUnicode(byte(i));
        points_.push_back(fallback ? fallback : kReplacement);
        ++i;
      }
      break;
    case Charset::kAnsel: {
      std::vector<char32_t> marks;  // ANSEL puts the marks before their letter
      for (; i < n; ++i) {
        char32_t cp = AnselToUnicode(byte(i));
        if (cp == 0) {
          ++invalid_;
          cp = kReplacement;
        }
        // Marks wait here until a letter comes: bytes 0xE2 0x65 give U+0065, U+0301, the order
        // Compose expects. An invalid byte also takes the waiting marks, since U+FFFD is no mark.
        if (IsCombiningMark(cp)) {
          marks.push_back(cp);
          continue;
        }
        points_.push_back(cp);
        points_.insert(points_.end(), marks.begin(), marks.end());
        marks.clear();
      }
      replaced_ += static_cast<std::int64_t>(marks.size());  // marks with no letter after them
      break;
    }
    case Charset::kAscii:
    case Charset::kAnsi:
      for (; i < n; ++i) {
        unsigned char c = byte(i);
        char32_t cp = Cp1252ToUnicode(c);
        // A high byte breaks the ASCII declaration and is counted, yet its CP1252 character is
        // kept.
        if (c >= 0x80 && charset_ == Charset::kAscii) ++invalid_;
        // The test on c lets a real zero byte through as U+0000, which the output steps drop
        // later.
        if (cp == 0 && c != 0) {
          ++invalid_;
          cp = kReplacement;
        }
        points_.push_back(cp);
      }
      break;
    case Charset::kCp437:
      for (; i < n; ++i) points_.push_back(Cp437ToUnicode(byte(i)));
      break;
    case Charset::kMacRoman:
      for (; i < n; ++i) points_.push_back(MacRomanToUnicode(byte(i)));
      break;
  }
}

// Works in place: out never passes i, so no point is overwritten before it is read. Each mark is
// tried on the last point kept, so a letter that has just been composed can take a second mark.
void Cp437Converter::Compose() {
  std::size_t out = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    char32_t cp = points_[i];
    if (IsCombiningMark(cp) && out > 0) {
      if (char32_t c = ComposePair(points_[out - 1], cp)) {
        points_[out - 1] = c;
        continue;
      }
    }
    points_[out++] = cp;
  }
  // Cuts off the leftover tail: if kCompose joins the first two of three points, two remain.
  points_.resize(out);
}

void Cp437Converter::Emit(std::string& out) {
  for (char32_t cp : points_) {
    // Line ends and tabs become blanks, so the words around them stay apart and the result holds
    // no line break.
    if (cp == '\t' || cp == '\n' || cp == '\r') {
      out += ' ';
      continue;
    }
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
    if (cp < 0x7F) {
      out += static_cast<char>(cp);
      continue;
    }
    if (auto b = UnicodeToCp437(cp); b && *b >= 0x20 && *b != 0x7F) {
      out += static_cast<char>(*b);
      continue;
    }
    // Everything that gets this far lacks its own CP437 byte and counts as replaced, be it a
    // dropped mark, a folded letter or a "?". Of these, unknown_ counts only the "?".
    ++replaced_;
    if (IsCombiningMark(cp)) continue;  // a mark its letter could not take: the letter stays
    std::string closest = ClosestCp437(cp);
    if (closest.empty()) ++unknown_;
    out += closest.empty() ? std::string("?") : closest;
  }
}

// Such bytes mean the same in each set handled here, so Convert and Utf8 may return them
// undecoded. Empty text passes, while a tab fails and takes the long way to become a blank.
bool PlainAscii(std::string_view raw) {
  return std::all_of(raw.begin(), raw.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b < 0x7F;
  });
}

// The converter is temporary, so its counts are lost with it.
std::string TextAsImported(std::string_view utf8) {
  return Cp437Converter(Charset::kUtf8).Convert(utf8);
}

std::string Cp437Converter::Utf8(std::string_view raw) {
  if (PlainAscii(raw)) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  if (charset_ == Charset::kCp437) {
    for (char c : raw) {
      auto b = static_cast<unsigned char>(c);
      if (b == '\t' || b == '\n' || b == '\r')
        out += ' ';
      else if (b >= 0x20 && b != 0x7F)
        AppendUtf8(out, Cp437ToUnicode(b));
    }
    return out;
  }
  // Decode adds to both counters. They are put back afterwards, so a text passed to both Utf8 and
  // Convert is counted once.
  const std::int64_t replaced = replaced_, invalid = invalid_;
  Decode(raw);
  Compose();
  replaced_ = replaced;
  invalid_ = invalid;
  for (char32_t cp : points_) {
    if (cp == '\t' || cp == '\n' || cp == '\r')
      out += ' ';
    else if (!(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)))
      AppendUtf8(out, cp);
  }
  return out;
}

std::string Cp437Converter::Convert(std::string_view raw) {
  // Reset before the early returns, so that both members describe this text and not the one
  // before.
  last_lacked_ = false;
  last_script_ = {};
  std::string out;
  out.reserve(raw.size());
  if (charset_ == Charset::kCp437) {
    for (char c : raw) {
      auto b = static_cast<unsigned char>(c);
      if (b == '\t' || b == '\n' || b == '\r')
        out += ' ';
      else if (b >= 0x20 && b != 0x7F)
        out += c;
    }
    return out;
  }
  if (PlainAscii(raw)) return std::string(raw);  // the common case, kept cheap
  Decode(raw);
  Compose();
  bool foreign = false;  // a character of another script that CP437 cannot show
  for (char32_t cp : points_) {
    if (cp < 0xA0 || UnicodeToCp437(cp)) continue;
    last_lacked_ = true;
    // A character with a near form in the fold table sets last_lacked_ but does not call for
    // romanising.
    if (!IsCombiningMark(cp) && !Cp437Shows(cp)) foreign = true;
  }
  if (foreign) {
    // Made on first need and kept for later texts. It has to run before Emit, which would write
    // "?" for a character without a near form.
    if (!romaniser_) romaniser_ = std::make_unique<Romaniser>(Cp437Shows, latin_);
    last_script_ = romaniser_->Romanise(points_);
  }
  Emit(out);
  return out;
}

// Chunks may be cut anywhere, even inside a unit or a surrogate pair: pending_byte_ (-1 for none)
// and high_surrogate_ (0 for none) carry the rest over to the next call.
void Utf16ToUtf8::Feed(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  while (true) {
    unsigned a, b;
    if (pending_byte_ >= 0) {
      if (i >= bytes.size()) return;
      a = static_cast<unsigned>(pending_byte_);
      b = static_cast<unsigned char>(bytes[i++]);
      pending_byte_ = -1;
    } else {
      if (i + 1 >= bytes.size()) {
        if (i < bytes.size()) pending_byte_ = static_cast<unsigned char>(bytes[i]);
        return;
      }
      a = static_cast<unsigned char>(bytes[i]);
      b = static_cast<unsigned char>(bytes[i + 1]);
      i += 2;
    }
    char32_t unit = big_endian_ ? (a << 8 | b) : (b << 8 | a);
    if (high_surrogate_ != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each half gives ten bits: 0xD83D, 0xDE00 yield 0x10000 + 0xF400 + 0x200 = 0x1F600.
        AppendUtf8(out, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
        high_surrogate_ = 0;
        continue;
      }
      // Only the unpaired high half is replaced; the present unit goes on to the tests below and
      // may itself open a new pair.
      ++invalid_;
      AppendUtf8(out, kReplacement);
      high_surrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      ++invalid_;
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
}

// Call it after the last Feed, or a cut-off end goes unreported. A leftover byte and a waiting
// high half together give a single U+FFFD. The state is then cleared for another stream, but
// invalid_ keeps its total.
void Utf16ToUtf8::Finish(std::string& out) {
  if (pending_byte_ >= 0 || high_surrogate_ != 0) {
    ++invalid_;
    AppendUtf8(out, kReplacement);
  }
  pending_byte_ = -1;
  high_surrogate_ = 0;
}

}  // namespace zt::gedcom
