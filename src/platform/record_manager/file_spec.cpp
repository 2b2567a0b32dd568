// Reading the Create specification, and the key forms built from it.
#include "platform/record_manager/file_spec.h"

#include <algorithm>

#include "platform/record_manager/status.h"

namespace zt::platform {

namespace {

// Turns the byte form of a Create specification into a FileSpec, then uses it to build index keys
// from records and search values. ParseFileSpec reads little-endian words from a header, key
// entries and an optional collating table, and hands over its result only when all of it passes.
// The key methods then walk a key's segments in order: raw bytes are joined first and mapped
// through the table second, so stored and searched keys compare in the same form. They index keys
// without a range check, so the caller must pass a valid key number.
unsigned Word16(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) |
         (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}

constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kKeyEntryBytes = 16;
constexpr std::size_t kCollatingBytes = 265;  // signature byte, 8-byte name, 256-byte table
constexpr unsigned char kCollatingSignature = 0xAC;
constexpr std::size_t kMaxKeys = 24;

}  // namespace

int ParseFileSpec(std::string_view b, FileSpec& out) {
  namespace st = record_status;
  // Word16 does not check bounds, so the size is tested before the header is read and again before
  // each key entry.
  if (b.size() < kHeaderBytes) return st::kDataBufferTooShort;
  FileSpec spec;
  spec.record_length = Word16(b, 0);
  spec.page_size = static_cast<int>(Word16(b, 2));
  const std::size_t key_count = Word16(b, 4);
  spec.file_flags = static_cast<int>(Word16(b, 10));
  if (spec.record_length < 4 || spec.record_length > 4096) return st::kInvalidRecordLength;
  if (spec.page_size < 512 || spec.page_size > 4096 || spec.page_size % 512 != 0) {
    return st::kPageSize;
  }
  if (key_count < 1 || key_count > kMaxKeys) return st::kNumberOfKeys;
  std::size_t at = kHeaderBytes;
  bool uses_alternate = false;
  // The count is of keys, not entries: one key of two segments takes two 16-byte entries, the
  // first flagged kSegmented.
  for (std::size_t k = 0; k < key_count; ++k) {
    KeySpec key;
    for (;;) {
      if (b.size() < at + kKeyEntryBytes) return st::kDataBufferTooShort;
      const std::size_t position = Word16(b, at);
      const std::size_t length = Word16(b, at + 2);
      const int flags = static_cast<int>(Word16(b, at + 4));
      at += kKeyEntryBytes;
      if (length < 1 || length > 255) return st::kInvalidKeyLength;
      // Positions count from 1. With a record length of 100, position 91 and length 10 end at byte
      // 100 and pass; length 11 is refused.
      if (position < 1 || position + length - 1 > spec.record_length) {
        return st::kInvalidKeyPosition;
      }
      // The key-wide attributes come from the first segment's entry; those of later segments are
      // ignored.
      if (key.segments.empty()) {
        key.duplicates = (flags & key_flag::kDuplicates) != 0;
        key.modifiable = (flags & key_flag::kModifiable) != 0;
        key.null_key = (flags & key_flag::kNullKey) != 0;
        // The offset steps back because at has already moved past this entry.
        key.null_value = static_cast<unsigned char>(b[at - kKeyEntryBytes + 11]);
      }
      const bool alternate = (flags & key_flag::kAlternate) != 0;
      uses_alternate = uses_alternate || alternate;
      key.segments.push_back({position - 1, length, alternate});
      key.length += length;
      // Segments may come in any record order, so the end is the largest one seen, not the last.
      key.end = std::max(key.end, position - 1 + length);
      if ((flags & key_flag::kSegmented) == 0) break;
    }
    // Each segment passed the limit alone, but their sum may not: 200 + 100 is refused here.
    if (key.length > 255) return st::kInvalidKeyLength;
    spec.keys.push_back(std::move(key));
  }
  for (std::size_t i = 0; i < 256; ++i) spec.collating[i] = static_cast<unsigned char>(i);
  if (uses_alternate) {
    if (b.size() < at + kCollatingBytes) return st::kDataBufferTooShort;
    if (static_cast<unsigned char>(b[at]) != kCollatingSignature) return st::kInvalidOperation;
    for (std::size_t i = 0; i < 256; ++i) {
      spec.collating[i] = static_cast<unsigned char>(b[at + 9 + i]);
    }
  }
  // Assigned only now, so a failed parse leaves the caller's out untouched.
  out = std::move(spec);
  return st::kSuccess;
}

void FileSpec::AppendRecordKey(std::size_t key, std::string_view record, std::string& out) const {
  for (const KeySegment& s : keys[key].segments) {
    // A segment past the end of the record (a stored form without its trailing blanks) reads
    // blanks there.
    const std::size_t have =
        s.offset < record.size() ? std::min(s.length, record.size() - s.offset) : 0;
    // When nothing is left to copy, the offset is multiplied by 0 so that no pointer past the
    // record is formed. For offset 10, length 8 and a 14-byte record, 4 bytes are copied and 4
    // blanks follow.
    out.append(record.data() + s.offset * (have > 0 ? 1 : 0), have);
    out.append(s.length - have, ' ');
  }
}

std::string FileSpec::RecordKey(std::size_t key, std::string_view record) const {
  std::string out;
  out.reserve(keys[key].length);
  AppendRecordKey(key, record, out);
  return out;
}

namespace {

// The alternate segments of a key form that starts at out[from], mapped through the table.
void Collate(const FileSpec& spec, std::size_t key, std::string& out, std::size_t from) {
  std::size_t at = from;
  for (const KeySegment& s : spec.keys[key].segments) {
    if (s.alternate) {
      // The second bound matters for SearchKey, whose value may be shorter than the key.
      for (std::size_t i = 0; i < s.length && at + i < out.size(); ++i) {
        out[at + i] = static_cast<char>(spec.collating[static_cast<unsigned char>(out[at + i])]);
      }
    }
    // Unmapped segments advance too, or later ones would be mapped at the wrong place.
    at += s.length;
  }
}

}  // namespace

// A longer value is cut to the key length; a shorter one stays short, without padding.
std::string FileSpec::SearchKey(std::size_t key, std::string_view value) const {
  std::string out(value.substr(0, keys[key].length));
  Collate(*this, key, out, 0);
  return out;
}

void FileSpec::AppendStoredKey(std::size_t key, std::string_view record, std::string& out) const {
  // Marks where this key starts, so keys already in the buffer are not mapped a second time.
  const std::size_t from = out.size();
  AppendRecordKey(key, record, out);
  Collate(*this, key, out, from);
}

std::string FileSpec::StoredKey(std::size_t key, std::string_view record) const {
  std::string out;
  out.reserve(keys[key].length);
  AppendStoredKey(key, record, out);
  return out;
}

// Compares raw record bytes, before collating; every byte of every segment must equal the null
// value.
bool FileSpec::IsNull(std::size_t key, std::string_view record) const {
  const KeySpec& k = keys[key];
  if (!k.null_key) return false;
  const auto is_null = [&](char c) { return static_cast<unsigned char>(c) == k.null_value; };
  for (const KeySegment& s : k.segments) {
    const std::size_t have =
        s.offset < record.size() ? std::min(s.length, record.size() - s.offset) : 0;
    // Trivially true for a segment wholly past the record's end, which leaves the blank test below
    // to decide.
    if (!std::all_of(record.data() + s.offset * (have > 0 ? 1 : 0),
                     record.data() + s.offset * (have > 0 ? 1 : 0) + have, is_null))
      return false;
    if (have < s.length && !is_null(' ')) return false;  // the blanks past the end
  }
  return true;
}

}  // namespace zt::platform
