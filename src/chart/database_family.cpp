// The chart's reads of the family database, with the persons of one chart remembered.
#include "chart/database_family.h"

#include <algorithm>
#include <cstring>

#include "platform/record_manager/status.h"
#include "platform/text.h"

namespace zt::chart {
namespace {
// Remembered persons take at most this much; past it they are looked up again (a chart of
// the largest databases reads some 165,000 distinct persons, about 50 MB).
constexpr std::size_t kRememberedBytes = std::size_t{256} << 20;

// The length without trailing blanks, eight bytes at a time: most of a person record is blank.
std::size_t TrimmedLength(std::string_view bytes) {
  std::size_t n = bytes.size();
  while (n >= 8 && std::memcmp(bytes.data() + n - 8, "        ", 8) == 0) n -= 8;
  while (n > 0 && bytes[n - 1] == ' ') --n;
  return n;
}
}  // namespace

void DatabaseFamily::BeginReads() {
  if (reads_++ == 0) database_.BeginReads();
}

void DatabaseFamily::EndReads() {
  if (reads_ == 0 || --reads_ > 0) return;
  chunks_.clear();
  chunk_used_ = kChunkBytes;
  where_ = {};
  where_direct_ = {};
  database_.EndReads();
}

const DatabaseFamily::Place* DatabaseFamily::Find(std::int32_t code) const {
  if (code >= 0 && code < kDirectCodes) {
    const auto i = static_cast<std::size_t>(code);
    return i < where_direct_.size() && where_direct_[i].at != nullptr ? &where_direct_[i] : nullptr;
  }
  const auto it = where_.find(code);
  return it == where_.end() ? nullptr : &it->second;
}

void DatabaseFamily::Remember(std::int32_t code, Place place) {
  if (code >= 0 && code < kDirectCodes) {
    const auto i = static_cast<std::size_t>(code);
    if (i >= where_direct_.size()) where_direct_.resize(std::max(i + 1, 2 * where_direct_.size()));
    where_direct_[i] = place;
  } else {
    where_.emplace(code, place);
  }
}

int DatabaseFamily::ReadPerson(std::int32_t code) {
  database::Database& db = database_;
  database::DatabaseFile& file = db.PersonFile;
  db.XCODE = code;
  // Within one chart's reads the file holds still, so a person read before reads the same.
  if (reads_ > 0) {
    if (const Place* place = Find(code); place != nullptr) {
      const std::string_view saved(place->at, place->size);
      const std::size_t block = file.position.size();
      file.position.assign(saved.substr(0, block));
      const std::string_view record = saved.substr(block);
      auto& bytes = db.PersonRecord.bytes;
      std::copy(record.begin(), record.end(), bytes.begin());
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(record.size()), bytes.end(), ' ');
      file.key = EncodeCode(code);
      file.length = static_cast<std::int16_t>(database::Person::kLength);
      db.STAT = 0;
      return db.STAT;
    }
  }
  db.ReadPerson();
  ++lookups_;
  // Only a read that filled the whole buffer is remembered: it alone fixes every byte.
  if (reads_ > 0 && db.STAT == kStatOk &&
      static_cast<std::size_t>(file.length) == database::Person::kLength &&
      file.key == EncodeCode(code) && chunks_.size() * kChunkBytes < kRememberedBytes) {
    const std::string_view bytes(db.PersonRecord.bytes.data(), db.PersonRecord.bytes.size());
    const std::string_view record = bytes.substr(0, TrimmedLength(bytes));
    const std::size_t size = file.position.size() + record.size();
    if (kChunkBytes - chunk_used_ < size) {
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunkBytes));
      chunk_used_ = 0;
    }
    char* at = chunks_.back().get() + chunk_used_;
    std::memcpy(at, file.position.data(), file.position.size());
    std::memcpy(at + file.position.size(), record.data(), record.size());
    chunk_used_ += size;
    Remember(code, Place{at, size});
  }
  return db.STAT;
}

int DatabaseFamily::ReadAllLinks(const PersonLink& person, const MarriageLink& marriage) {
  database::Database& db = database_;
  namespace op = platform::record_op;
  // Key 0 from the lowest code on, each read filling the whole buffer. The position blocks
  // move: a person remembered brings its own block back when it is given again.
  const auto scan = [&](database::DatabaseFile& file, std::span<char> record, auto&& each) {
    file.key = EncodeCode(0);
    file.length = static_cast<std::int16_t>(record.size());
    db.Call(op::kGetGreaterOrEqual, file, record, 0);
    while (db.STAT == 0) {
      each();
      file.length = static_cast<std::int16_t>(record.size());
      db.Call(op::kGetNext, file, record, 0);
    }
    return db.STAT == platform::record_status::kEndOfFile ||
                   db.STAT == platform::record_status::kKeyNotFound
               ? 0
               : static_cast<int>(db.STAT);
  };
  if (const int stat =
          scan(db.PersonFile, db.PersonRecord.Span(), [&] { person(db.PersonRecord); });
      stat != 0) {
    return stat;
  }
  const database::Marriage& m = db.MarriageRecord;
  return scan(db.MarriageFile, db.MarriageRecord.Span(), [&] {
    marriage(m.Code(database::Marriage::code), m.Code(database::Marriage::husbandCode),
             m.Code(database::Marriage::wifeCode));
  });
}

}  // namespace zt::chart
