// The GEDCOM line reader: streams a file in chunks, splits it into lines (CR, LF or CR LF),
// parses level, cross-reference, tag and value, and gathers each level-0 record with its
// subordinate lines (CONC and CONT joined into their line's value).
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"
#include "gedcom/report.h"

namespace zt::gedcom {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into buf; 0 at the end (or on a read error, which error() then tells).
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
  virtual bool error() const { return false; }
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  std::string_view bytes_;
};

class FileSource final : public ByteSource {
 public:
  // Opens the file; ok() is false when it cannot be opened.
  explicit FileSource(const std::string& path);
  bool ok() const { return file_ != nullptr; }
  std::size_t Read(char* buf, std::size_t n) override;
  bool error() const override { return file_ && std::ferror(file_.get()) != 0; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

struct GedcomLine {
  std::int64_t number = 0;  // line of the file, from 1
  int level = 0;
  std::string xref;   // cross-reference of the line, without its @ signs; empty when none
  std::string tag;    // upper case
  std::string value;  // raw bytes of the file's set (UTF-16 files: UTF-8); "@@" kept
  // The blanks the line ended in, left out of the value: a CONC after it joins on them.
  std::size_t trailing_blanks = 0;
};

inline constexpr std::size_t kMaxLineBytes = 64 * 1024;  // longer lines are cut (and reported)

class LineReader {
 public:
  LineReader(ByteSource& source, Report& report);

  // The next well-formed line; malformed ones are reported and skipped. False at the end.
  bool Next(GedcomLine& line);

  // What the first bytes said (a byte-order mark, or UTF-16 zero bytes).
  const Sniffed& sniffed() const { return sniffed_; }
  // True when every byte above 127 so far formed well-formed UTF-8 and there was at least one.
  bool LooksUtf8() const { return utf8_multibyte_ && !utf8_broken_; }
  // True once a UTF-8 character past the Latin blocks (Greek's onward) was read: text that may
  // want ICU's transliteration.
  bool SawPastLatin() const { return !past_latin_.empty(); }
  // The first such character of each block of 128 the text used, in the order read: a letter
  // of each script the text holds.
  const std::u32string& PastLatinLetters() const { return past_latin_; }
  std::int64_t line_number() const { return line_number_; }
  bool read_error() const { return source_.error(); }

 private:
  bool Fill();
  bool NextRaw(std::string& raw);
  void TrackUtf8(std::string_view bytes);
  void NotePastLatin(char32_t cp);

  ByteSource& source_;
  Report& report_;
  Sniffed sniffed_;
  std::unique_ptr<Utf16ToUtf8> utf16_;
  std::string chunk_;  // raw bytes read from the source
  std::string buf_;    // bytes of lines (UTF-16 already turned into UTF-8)
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool first_fill_ = true;
  bool skip_lf_ = false;  // the last line ended in CR: an LF right after belongs to it
  std::int64_t line_number_ = 0;
  std::string raw_;
  std::string utf8_carry_;  // the start of a character cut by the end of the last chunk
  bool utf8_multibyte_ = false;
  bool utf8_broken_ = false;
  std::u32string past_latin_;             // PastLatinLetters()
  std::bitset<0x600> past_latin_blocks_;  // cp >> 7 of those, the planes past the second as one
};

// One line inside a record; children follow their parent in file order.
struct Node {
  int level = 0;
  int parent = -1;        // index of the parent node; -1 for the record's own line
  std::int64_t line = 0;  // line of the file
  std::string tag;
  std::string value;  // CONC/CONT joined: CONT as "\n"
};

struct Record {
  std::string xref;         // of the level-0 line
  std::vector<Node> nodes;  // nodes[0] is the level-0 line; only the first `size` are valid
  std::size_t size = 0;

  const Node& root() const { return nodes[0]; }
  const std::string& tag() const { return nodes[0].tag; }
  // Index of the first child of `parent` with `tag`, starting after index `after`; -1 if none.
  int Child(int parent, std::string_view tag, int after = -1) const;
  // Value of that child, or empty.
  std::string_view ChildValue(int parent, std::string_view tag) const;
};

inline constexpr std::size_t kMaxRecordLines = 100000;  // beyond this a record's lines are dropped

class RecordReader {
 public:
  RecordReader(LineReader& lines, Report& report) : lines_(lines), report_(report) {}

  // The next level-0 record; lines before the first level-0 line are reported and dropped.
  bool Next(Record& record);
  bool saw_trailer() const { return saw_trailer_; }

 private:
  LineReader& lines_;
  Report& report_;
  GedcomLine line_;
  std::vector<int> stack_;  // kept from record to record for its memory
  // The blanks that ended the text last added to a node, and that node: programs that cut a
  // text at a blank leave it at the end of the line before the CONC.
  std::size_t pending_blanks_ = 0;
  int pending_node_ = -1;
  bool have_line_ = false;
  bool started_ = false;
  bool saw_trailer_ = false;
};

}  // namespace zt::gedcom
