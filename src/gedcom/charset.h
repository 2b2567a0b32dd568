// Character sets of GEDCOM files and their conversion to the CP437 texts of the database:
// detection from the byte-order mark and the header's CHAR line, and decoders per set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

enum class Charset {
  kUtf8,      // UTF-8 (with or without a byte-order mark); the only set of 7.0 files
  kUtf16Le,   // UTF-16, low byte first; the line reader hands it on as UTF-8
  kUtf16Be,   // UTF-16, high byte first; likewise
  kAnsel,     // ANSEL with the GEDCOM additions: the 5.5 default when no CHAR line is given
  kAscii,     // 7-bit ASCII; stray high bytes are read as CP1252
  kAnsi,      // Windows code page 1252
  kCp437,     // the PC's own code page ("IBMPC"): copied as it is
  kMacRoman,  // the Macintosh's own set ("MACINTOSH")
};

const char* CharsetName(Charset charset);

// What the first bytes of a file say: a byte-order mark or the zero bytes of UTF-16 text.
struct Sniffed {
  bool known = false;  // true when the bytes alone decide the set
  Charset charset = Charset::kAnsel;
  std::size_t bom_length = 0;  // bytes to skip
};
Sniffed SniffCharset(std::string_view first_bytes);

// The set a CHAR value names ("UTF-8", "ANSEL", "ANSI", ...); `known` false for a name this
// reader does not know, which the importer reports and reads as CP1252.
struct NamedCharset {
  bool known = false;
  Charset charset = Charset::kAnsi;
};
NamedCharset CharsetFromName(std::string_view char_value);

class Romaniser;
class SharedTransliteration;

// Converts texts of one file to CP437. Runs of other scripts than Latin that CP437 cannot show
// are transliterated (see transliterate.h); what CP437 still lacks becomes its closest letters,
// "?" only for a sign with no letter. Keeps count of those and of bytes that were not valid in
// the file's set.
class Cp437Converter {
 public:
  // `latin`: the import's transliteration, shared by its threads and outliving this; null:
  // one of its own.
  explicit Cp437Converter(Charset charset, SharedTransliteration* latin = nullptr);
  ~Cp437Converter();
  Cp437Converter(const Cp437Converter&) = delete;
  Cp437Converter& operator=(const Cp437Converter&) = delete;

  // One text of the file (UTF-16 files arrive here as UTF-8). Line breaks (CONT) and tabs
  // become blanks; other control characters are dropped.
  std::string Convert(std::string_view raw);
  // The same text as the file wrote it, in UTF-8: decoded in the file's set with the marks
  // composed, line breaks and tabs as blanks, other control characters dropped. Counts nothing
  // (Convert counts the text once).
  std::string Utf8(std::string_view raw);

  Charset charset() const { return charset_; }
  std::int64_t replaced() const { return replaced_; }  // characters given a closest letter
  std::int64_t invalid() const { return invalid_; }    // bytes not valid in the set
  std::int64_t unknown() const { return unknown_; }    // signs with no letter, written "?"

  // Of the last text converted: whether it held characters CP437 lacks, and the script of the
  // first run of it that was transliterated ("" for none).
  bool last_lacked() const { return last_lacked_; }
  std::string_view last_script() const { return last_script_; }

 private:
  void Decode(std::string_view raw);
  void Compose();
  void Emit(std::string& out);

  Charset charset_;
  std::vector<char32_t> points_;  // scratch: code points of the text being converted
  std::int64_t replaced_ = 0;
  std::int64_t invalid_ = 0;
  std::int64_t unknown_ = 0;
  bool last_lacked_ = false;
  std::string_view last_script_;
  SharedTransliteration* latin_;
  std::unique_ptr<Romaniser> romaniser_;  // made for the first text that needs it
};

// True for a text of printable ASCII only, which every set reads as itself.
bool PlainAscii(std::string_view raw);

// A text typed in UTF-8 (a name to look for) in CP437 as the import writes it: transliterated
// and given its closest letters as a UTF-8 file's text would be, so that it matches what was
// stored. Bytes that are not UTF-8 are read as the import reads them, one CP1252 byte each.
std::string TextAsImported(std::string_view utf8);

// Whether code page 437 shows the character, as itself or as its closest letters.
bool Cp437Shows(char32_t cp);

// The code point of a CP1252 byte (the five bytes it leaves undefined give 0).
char32_t Cp1252ToUnicode(unsigned char byte);
// The code point of a Mac Roman byte.
char32_t MacRomanToUnicode(unsigned char byte);
// The code point of an ANSEL byte; combining marks are the Unicode combining marks.
// 0 for the bytes ANSEL leaves undefined.
char32_t AnselToUnicode(unsigned char byte);
bool IsCombiningMark(char32_t cp);
// The precomposed letter of base + mark, or 0.
char32_t ComposePair(char32_t base, char32_t mark);
// CP437 text for a code point: its own byte when the code page has it as a printable
// character, else the closest letter(s); empty when there is none.
std::string ClosestCp437(char32_t cp);

// Streaming UTF-16 to UTF-8, for the line reader. Keeps an odd byte and a high surrogate
// between chunks; an unpaired surrogate becomes U+FFFD.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(bool big_endian) : big_endian_(big_endian) {}
  void Feed(std::string_view bytes, std::string& out);
  void Finish(std::string& out);
  std::int64_t invalid() const { return invalid_; }

 private:
  bool big_endian_;
  int pending_byte_ = -1;
  char32_t high_surrogate_ = 0;
  std::int64_t invalid_ = 0;
};

}  // namespace zt::gedcom
