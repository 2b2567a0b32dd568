// The file specification handed to Create: record length, page size, file flags, the keys
// with their segments, and the alternate collating sequence. Parsed here, stored with the
// file, and read back on every Open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

namespace key_flag {
inline constexpr int kDuplicates = 0x0001;
inline constexpr int kModifiable = 0x0002;
inline constexpr int kNullKey = 0x0008;
inline constexpr int kSegmented = 0x0010;  // the next key entry continues this key
inline constexpr int kAlternate = 0x0020;  // compared through the alternate collating sequence
inline constexpr int kExtended = 0x0100;
}  // namespace key_flag

struct KeySegment {
  std::size_t offset = 0;  // from 0 within the record
  std::size_t length = 0;
  bool alternate = false;
};

struct KeySpec {
  std::vector<KeySegment> segments;
  std::size_t length = 0;  // total of the segments
  std::size_t end = 0;     // one past the last record byte the key reads
  bool duplicates = false;
  bool modifiable = false;
  bool null_key = false;
  unsigned char null_value = 0;
};

struct FileSpec {
  std::size_t record_length = 0;
  int page_size = 0;
  int file_flags = 0;
  std::vector<KeySpec> keys;
  std::array<unsigned char, 256> collating{};  // identity unless the file brings its own

  bool VariableLength() const { return (file_flags & 1) != 0; }
  // The key as stored in the file's index: segments joined, alternate segments mapped.
  std::string StoredKey(std::size_t key, std::string_view record) const;
  // The same form of a key value given in a key buffer (key.length bytes).
  std::string SearchKey(std::size_t key, std::string_view value) const;
  // True when the key of record is the null value and so is left out of the index.
  bool IsNull(std::size_t key, std::string_view record) const;
  // The key's bytes as they stand in the record.
  std::string RecordKey(std::size_t key, std::string_view record) const;
  // RecordKey and StoredKey added to the end of out, for callers that keep a buffer.
  void AppendRecordKey(std::size_t key, std::string_view record, std::string& out) const;
  void AppendStoredKey(std::size_t key, std::string_view record, std::string& out) const;
};

// Parses a specification; returns a record status (0 on success).
[[nodiscard]] int ParseFileSpec(std::string_view bytes, FileSpec& out);

}  // namespace zt::platform
