// The store of original spellings, read through the interface routine like the five files.
#include "database/original_spelling.h"

#include "database/record_call.h"
#include "platform/cp437.h"
#include "platform/record_manager/engine.h"
#include "platform/record_manager/status.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace zt::database {

namespace op = platform::record_op;

namespace {

// The kind byte goes ahead of the code, so person 7 and place 7 have different keys.
// SpellingRecord starts each record with these same five bytes, and Find looks them up.
std::string Key(SpellingKind kind, std::int32_t code) {
  return static_cast<char>(kind) + EncodeCode(code);
}

}  // namespace

std::uint32_t SpellingCheck(std::string_view stored) {
  // FNV-1a: a changed text is told from the one kept for with next to no doubt.
  std::uint32_t h = 2166136261u;
  for (const char c : TrimRight(stored)) {
    // Without the cast a CP437 letter from 0x80 up would be sign-extended where char is signed,
    // changing the upper bits of the hash and so the stored check.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string SpellingRecord(SpellingKind kind, std::int32_t code, std::string_view stored,
                           std::string_view original) {
  std::string record = Key(kind, code);
  const std::uint32_t check = SpellingCheck(stored);
  // The cast keeps all 32 bits of the check, so it can go through the four-byte encoding of codes;
  // Find casts it back before comparing.
  record += EncodeCode(static_cast<std::int32_t>(check));
  record += original;
  return record;
}

OriginalSpelling::OriginalSpelling(platform::RecordEngine& engine) : engine_(engine) {}

OriginalSpelling::~OriginalSpelling() {
  Close();
}

bool OriginalSpelling::Open(const std::string& dos_path) {
  Close();
  key_ = dos_path + " ";
  std::string scratch(kSpellingFixedLength, ' ');
  std::int16_t length = static_cast<std::int16_t>(scratch.size());
  std::int16_t stat = 0;
  RecordCall(engine_, op::kOpen, stat, position_, scratch, length, key_,
             platform::open_mode::kReadOnly);
  open_ = stat == platform::record_status::kSuccess;
  return open_;
}

void OriginalSpelling::Close() {
  // Makes a second Close, or the destructor after one, do nothing; after a failed Open there is
  // nothing to close either.
  if (!open_) return;
  open_ = false;
  std::int16_t stat = 0, length = 0;
  RecordCall(engine_, op::kClose, stat, position_, {}, length, key_, 0);
}

std::optional<std::string> OriginalSpelling::Find(SpellingKind kind, std::int32_t code,
                                                  std::string_view stored) {
  if (!open_) return std::nullopt;
  key_ = Key(kind, code);
  // The full size is 9 + 32758 = 32767, the largest value the 16-bit length can hold.
  buffer_.resize(kSpellingFixedLength + kLongestOriginal);
  auto length = static_cast<std::int16_t>(buffer_.size());
  std::int16_t stat = 0;
  RecordCall(engine_, op::kGetEqual, stat, position_, buffer_, length, key_, 0);
  // A store closed under it (the record manager reset) finds nothing from then on.
  if (stat == platform::record_status::kFileNotOpen) open_ = false;
  if (stat != platform::record_status::kSuccess || length <= 0) return std::nullopt;
  const std::string_view record(buffer_.data(), static_cast<std::size_t>(length));
  // More than nine bytes must be there, so an empty original counts as none and the cuts at 5 and
  // 9 below stay inside the record.
  if (record.size() <= kSpellingFixedLength || record.substr(0, 5) != Key(kind, code))
    return std::nullopt;
  const auto check = static_cast<std::uint32_t>(DecodeCode(record.substr(5, 4)));
  if (check != SpellingCheck(stored)) return std::nullopt;  // the record changed since
  const std::string_view original = record.substr(kSpellingFixedLength);
  if (!IsUtf8(original)) return std::nullopt;
  return std::string(original);
}

std::optional<std::string> OriginalSpelling::PersonName(std::int32_t code,
                                                        std::string_view stored) {
  return Find(SpellingKind::kName, code, stored);
}

std::optional<std::string> OriginalSpelling::PlaceName(std::int32_t code, std::string_view stored) {
  return Find(SpellingKind::kPlace, code, stored);
}

std::string OriginalSpelling::PersonNameText(std::int32_t code, std::string_view stored) {
  // The record's own text stands in whenever Find has nothing: store closed, no such record, check
  // differs, or bytes that are not UTF-8.
  return PersonName(code, stored).value_or(Cp437ToUtf8(TrimRight(stored)));
}

std::string OriginalSpelling::PlaceNameText(std::int32_t code, std::string_view stored) {
  return PlaceName(code, stored).value_or(Cp437ToUtf8(TrimRight(stored)));
}

}  // namespace zt::database
