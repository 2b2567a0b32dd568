// The streaming line reader and the record gatherer.
#include "gedcom/line_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/utf8.h"

namespace zt::gedcom {
namespace {

// Fill asks the source for this much at a time. Lines may be cut by the end of a chunk, since
// NextRaw carries on the same line after a refill.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kMaxValueBytes = 1 << 20;  // a value built of CONC lines stops here

bool IsDelim(char c) {
  return c == ' ' || c == '\t';
}
bool IsTagChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Hands out the front of the view and drops it, so calls go on where the last one stopped and an
// empty view gives 0, the end. The bytes are not copied at construction and must outlive the
// source.
std::size_t MemorySource::Read(char* buf, std::size_t n) {
  n = std::min(n, bytes_.size());
  std::memcpy(buf, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

// Binary mode keeps the C library from translating line ends, which NextRaw tells apart itself.
FileSource::FileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}

// A file that could not be opened reads as an empty one, and error() stays false for it, so only
// ok() tells the two apart.
std::size_t FileSource::Read(char* buf, std::size_t n) {
  return file_ ? std::fread(buf, 1, n, file_.get()) : 0;
}

namespace {
constexpr char32_t kFirstPastLatin = 0x370;  // Greek, the first block of a script not Latin
}  // namespace

LineReader::LineReader(ByteSource& source, Report& report) : source_(source), report_(report) {
  chunk_.resize(kChunk);
}

// Checks the bytes on their way into the buffer without changing them. The first bad sequence
// settles the answer for good: later chunks are not looked at, and the letters noted until then
// stay.
void LineReader::TrackUtf8(std::string_view bytes) {
  if (utf8_broken_) return;  // decided
  if (!utf8_carry_.empty()) {
    // A character cut by the end of the last chunk: finish it with the first bytes of this one.
    const std::size_t held = utf8_carry_.size();
    utf8_carry_.append(bytes.substr(0, 4 - held));
    const Utf8Step step = DecodeUtf8(utf8_carry_);
    if (step.kind == Utf8Step::Kind::kIncomplete) return;  // this chunk was shorter still
    utf8_carry_.clear();
    if (step.kind == Utf8Step::Kind::kInvalid) {
      utf8_broken_ = true;
      return;
    }
    if (step.cp >= kFirstPastLatin) NotePastLatin(step.cp);
    // The length counts the whole character, held bytes included. With E2 held and 82 AC arriving,
    // length 3 less 1 held takes 2 bytes off this chunk.
    bytes.remove_prefix(step.length - held);
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      // Copied rather than read through a cast pointer, which could be misaligned. The mask tests
      // the top bit of each byte, so byte order does not matter; on a hit the code below finds the
      // byte one step at a time.
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    // Set before decoding, so that a character cut by the chunk's end counts too: the branch that
    // finishes it does not set this.
    utf8_multibyte_ = true;
    const Utf8Step step = DecodeUtf8(bytes.substr(i));
    if (step.kind == Utf8Step::Kind::kIncomplete) {
      utf8_carry_.assign(bytes.substr(i));
      return;
    }
    if (step.kind == Utf8Step::Kind::kInvalid) {
      utf8_broken_ = true;
      return;
    }
    if (step.cp >= kFirstPastLatin) NotePastLatin(step.cp);
    i += step.length;
  }
}

// Keeps one letter for each block of 128 code points. U+0418 gives block 8 and is kept; U+0432
// gives 8 again and is dropped; U+03B1 gives 7 and is kept. Everything past the bitset's range
// shares its last bit, so the index stays in bounds.
void LineReader::NotePastLatin(char32_t cp) {
  const std::size_t block = std::min<std::size_t>(cp >> 7, past_latin_blocks_.size() - 1);
  if (past_latin_blocks_.test(block)) return;
  past_latin_blocks_.set(block);
  past_latin_.push_back(cp);
}

// Drops the used part of the buffer and appends the next chunk, as UTF-8 if the file is UTF-16.
// This moves the buffer's bytes and resets pos_, so no pointer into it survives a call. True can
// come with nothing added, for instance after a lone byte-order mark, so the caller must test the
// buffer again.
bool LineReader::Fill() {
  if (eof_) return false;
  std::size_t n = source_.Read(chunk_.data(), chunk_.size());
  if (first_fill_) {
    // The character set is told by the first three bytes (a byte-order mark, or the zero
    // byte beside the level digit of UTF-16): a short first read must not decide it.
    constexpr std::size_t kSniffBytes = 3;
    while (n > 0 && n < kSniffBytes) {
      const std::size_t more = source_.Read(chunk_.data() + n, chunk_.size() - n);
      if (more == 0) break;
      n += more;
    }
  }
  buf_.erase(0, pos_);
  pos_ = 0;
  std::string_view got(chunk_.data(), n);
  if (first_fill_) {
    first_fill_ = false;
    sniffed_ = SniffCharset(got);
    got.remove_prefix(std::min(sniffed_.bom_length, got.size()));
    if (sniffed_.charset == Charset::kUtf16Le || sniffed_.charset == Charset::kUtf16Be) {
      utf16_ = std::make_unique<Utf16ToUtf8>(sniffed_.charset == Charset::kUtf16Be);
    }
  }
  // n is the count as read, before the mark was taken off, so a read holding nothing but a mark is
  // not taken for the end.
  if (n == 0) {
    eof_ = true;
    if (!utf8_carry_.empty()) utf8_broken_ = true;  // the file ends inside a character
    if (utf16_) {
      std::size_t before = buf_.size();
      // The converter may still hold something to write out at the end. That text is handed over
      // with one last true; eof_ is already set, so the next call returns false.
      utf16_->Finish(buf_);
      if (buf_.size() > before) return true;
    }
    return false;
  }
  // UTF-16 input is not tracked, so LooksUtf8 and SawPastLatin stay false for such a file.
  if (utf16_) {
    utf16_->Feed(got, buf_);
  } else {
    TrackUtf8(got);
    buf_.append(got);
  }
  return true;
}

// Gathers one line without its line end, across as many refills as it takes. A last line with no
// line end is still returned; false comes only when the input ends before a new line has begun.
bool LineReader::NextRaw(std::string& raw) {
  raw.clear();
  bool any = false;
  bool cut = false;
  while (true) {
    if (pos_ >= buf_.size() && !Fill()) {
      if (!any) return false;
      break;
    }
    if (pos_ >= buf_.size()) continue;
    // The LF of a CR LF pair may arrive only with the next chunk, so it is dropped here rather
    // than when the CR is seen. This comes before any is set, or a file ending in CR LF would
    // yield an extra empty line.
    if (skip_lf_) {
      skip_lf_ = false;
      if (buf_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    any = true;
    const char* begin = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    // LF ends most lines; a CR before it (or alone, in old files) ends the line there.
    const char* nl =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* line_end = nl ? nl : end;
    const char* cr = static_cast<const char*>(
        std::memchr(begin, '\r', static_cast<std::size_t>(line_end - begin)));
    const char* stop = cr ? cr : line_end;
    // raw never grows past the limit, so this cannot wrap. Once it is full, take is 0 but pos_
    // still moves on, so the rest of an overlong line is passed over and not read as a new one.
    std::size_t room = kMaxLineBytes - raw.size();
    std::size_t take = static_cast<std::size_t>(stop - begin);
    if (take > room) {
      take = room;
      cut = true;
    }
    raw.append(begin, take);
    pos_ = static_cast<std::size_t>(stop - buf_.data());
    // Without a line end in the buffer the line may go on in the next chunk, so the loop refills
    // and appends.
    if (stop != end) {
      skip_lf_ = *stop == '\r';
      ++pos_;
      break;
    }
  }
  // Blank and malformed lines count as well, which keeps reported numbers in step with the file.
  ++line_number_;
  if (cut) report_.Repaired(line_number_, "line longer than 65536 bytes cut");
  return true;
}

// Parses level, optional @xref@, tag and value in that order. A rejected line may already have
// changed some fields, so the caller may use the line only after true.
bool LineReader::Next(GedcomLine& line) {
  while (NextRaw(raw_)) {
    std::string_view s = raw_;
    while (!s.empty() && (IsDelim(s.front()) || s.front() == '\0')) s.remove_prefix(1);
    // Counts the spaces directly after the text, going backwards; a tab starts the count again.
    // Two spaces then a tab give 2, a tab then two spaces give 0.
    std::size_t blanks = 0;
    while (!s.empty() && IsDelim(s.back())) {
      blanks = s.back() == ' ' ? blanks + 1 : 0;
      s.remove_suffix(1);
    }
    if (s.empty()) continue;  // blank lines carry nothing
    line.number = line_number_;
    std::size_t i = 0;
    int level = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 2) level = level * 10 + (s[i++] - '0');
    if (i == 0) {
      report_.Skipped(line_number_, "no level number: " + Quote(s));
      continue;
    }
    // The loop above takes two digits at most, so levels run from 0 to 99 and 123 is refused here
    // instead of being read as 12.
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      report_.Skipped(line_number_, "level number too large: " + Quote(s));
      continue;
    }
    if (i >= s.size() || !IsDelim(s[i])) {
      report_.Skipped(line_number_, i >= s.size() ? "no tag after the level"
                                                  : "no blank after the level: " + Quote(s));
      continue;
    }
    while (i < s.size() && IsDelim(s[i])) ++i;
    line.xref.clear();
    if (i < s.size() && s[i] == '@') {
      std::size_t close = s.find('@', i + 1);
      if (close == std::string_view::npos || close == i + 1) {
        report_.Skipped(line_number_, "cross-reference without its closing @: " + Quote(s));
        continue;
      }
      line.xref.assign(s.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i >= s.size() || !IsDelim(s[i])) {
        report_.Skipped(line_number_, "no tag after the cross-reference: " + Quote(s));
        continue;
      }
      while (i < s.size() && IsDelim(s[i])) ++i;
    }
    std::size_t tag_start = i;
    while (i < s.size() && IsTagChar(s[i])) ++i;
    if (i == tag_start || (i < s.size() && !IsDelim(s[i]))) {
      report_.Skipped(line_number_, i == tag_start && i >= s.size()
                                        ? "no tag"
                                        : "not a tag: " + Quote(s.substr(tag_start)));
      continue;
    }
    line.tag.assign(s.substr(tag_start, i - tag_start));
    for (char& c : line.tag) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    line.level = level;
    line.value.clear();
    if (i < s.size()) line.value.assign(s.substr(i + 1));  // one delimiter; the rest is the value
    // Blanks after a bare tag are not the end of a text, so a CONC must not join on them.
    line.trailing_blanks = line.value.empty() ? 0 : blanks;
    return true;
  }
  return false;
}

// Scans the parent's subtree, which ends at the first node no deeper than the parent; the parent
// test passes over grandchildren. Give the last index found as after to walk repeated tags. The
// parent must be a valid index.
int Record::Child(int parent, std::string_view tag, int after) const {
  int start = std::max(after, parent) + 1;
  for (std::size_t k = static_cast<std::size_t>(start); k < size; ++k) {
    const Node& n = nodes[k];
    if (n.level <= nodes[static_cast<std::size_t>(parent)].level) break;
    if (n.parent == parent && n.tag == tag) return static_cast<int>(k);
  }
  return -1;
}

// A missing child and one with an empty value look alike. The view points into the record and does
// not outlast its next filling.
std::string_view Record::ChildValue(int parent, std::string_view tag) const {
  int k = Child(parent, tag);
  return k < 0 ? std::string_view() : std::string_view(nodes[static_cast<std::size_t>(k)].value);
}

// Reads one line ahead: the level-0 line that ends a record stays in line_ for the next call. The
// caller's record is refilled in place, so its nodes and their strings keep their memory.
bool RecordReader::Next(Record& record) {
  // Skip to a level-0 line.
  while (true) {
    if (!have_line_) {
      if (!lines_.Next(line_)) return false;
      have_line_ = true;
    }
    if (line_.level == 0) break;
    report_.Skipped(line_.number,
                    started_ ? "line belongs to no record" : "line before the first record");
    have_line_ = false;
  }
  started_ = true;
  record.size = 0;
  record.xref = line_.xref;
  auto add = [&](int level, int parent) -> Node& {
    if (record.nodes.size() <= record.size) record.nodes.emplace_back();
    Node& n = record.nodes[record.size++];
    n.level = level;
    n.parent = parent;
    n.line = line_.number;
    // Swapping passes the node's old string buffers to line_ for reuse; after this, line_'s tag
    // and value hold stale text.
    n.tag.swap(line_.tag);
    n.value.swap(line_.value);
    pending_blanks_ = line_.trailing_blanks;
    pending_node_ = static_cast<int>(record.size) - 1;
    return n;
  };
  add(0, -1);
  if (record.tag() == "TRLR") saw_trailer_ = true;
  std::vector<int>& stack = stack_;  // node index per level of the current path
  stack.assign(1, 0);
  bool capped = false;
  have_line_ = false;
  while (lines_.Next(line_)) {
    if (line_.level == 0) {
      have_line_ = true;
      break;
    }
    int level = line_.level;
    int top = static_cast<int>(stack.size()) - 1;
    // A level may go only one deeper than the line before. After BIRT on level 1, a level 3 DATE
    // is read as level 2 and becomes BIRT's child.
    if (level > top + 1) {
      report_.Repaired(line_.number, "level " + std::to_string(level) + " after level " +
                                         std::to_string(top) + " read as " +
                                         std::to_string(top + 1));
      level = top + 1;
    }
    // Cuts the path back to the levels above this line, leaving the parent last. The level is at
    // least 1 here, so the stack keeps the record's own line.
    stack.resize(static_cast<std::size_t>(level));
    int parent = stack.back();
    if (line_.tag == "CONC" || line_.tag == "CONT") {
      if (level == 0 || parent < 0) continue;
      Node& p = record.nodes[static_cast<std::size_t>(parent)];
      if (p.value.size() + line_.value.size() + 1 > kMaxValueBytes) {
        report_.Skipped(line_.number, "text longer than 1 MiB: rest dropped");
      } else {
        // CONT starts a new line, so blanks before it stay dropped. CONC puts them back, but only
        // when this node was the last to get text: "first " and then "half" give "first half".
        if (line_.tag == "CONT")
          p.value += '\n';
        else if (parent == pending_node_)
          p.value.append(pending_blanks_, ' ');
        p.value += line_.value;
        pending_blanks_ = line_.trailing_blanks;
        pending_node_ = parent;
      }
      stack.push_back(parent);  // a CONC's own subordinates (none are defined) hang on its text
      continue;
    }
    // Lines past the cap are still read, up to the next level 0, so the following record starts
    // where it should. The parent is pushed in the dropped node's place to keep the stack in step
    // with the levels.
    if (record.size >= kMaxRecordLines) {
      if (!capped) report_.Skipped(line_.number, "record longer than 100000 lines: rest dropped");
      capped = true;
      stack.push_back(parent);
      continue;
    }
    if (!line_.xref.empty()) {
      report_.Repaired(line_.number, "cross-reference @" + Quote(line_.xref) + "@ on a level " +
                                         std::to_string(level) + " line ignored");
    }
    add(level, parent);
    stack.push_back(static_cast<int>(record.size) - 1);
  }
  return true;
}

}  // namespace zt::gedcom
