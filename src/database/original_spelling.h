// The store of original spellings: each person's name and place as the GEDCOM file wrote it
// (UTF-8, whole, uncut), kept by the import beside the five files wherever it differs from the
// CP437 text of the record (transliterated, given its closest letters, shortened to 40, or with
// surname marks). The records stay as they are; a picture that can show any letter asks here
// for the spelling, by code, and falls back to the record's own text.
//
// A record of the store: kind ('N' a person's name, 'P' a place), the 4-byte code, a 4-byte
// check of the CP437 text the original was kept for, then the original. An original is given
// out only while the record's text is still the one it was kept for, so a store that another
// program's changes or an older import left beside the files never names anyone wrongly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/record_manager/status.h"

namespace zt::platform {
class RecordEngine;
}

namespace zt::database {

enum class SpellingKind : char { kName = 'N', kPlace = 'P' };

inline constexpr std::size_t kSpellingFixedLength = 9;  // kind, code, check
// The longest original kept: what one record manager call carries. (A name is rarely past a
// hundred bytes; a longer one is left to its record's text.)
inline constexpr std::size_t kLongestOriginal = 32767 - kSpellingFixedLength;

// The check of a record's CP437 text (trailing blanks left off, as the field pads them).
std::uint32_t SpellingCheck(std::string_view stored);

// One record of the store, as the import writes it.
std::string SpellingRecord(SpellingKind kind, std::int32_t code, std::string_view stored,
                           std::string_view original);

class OriginalSpelling {
 public:
  explicit OriginalSpelling(platform::RecordEngine& engine);
  ~OriginalSpelling();
  OriginalSpelling(const OriginalSpelling&) = delete;
  OriginalSpelling& operator=(const OriginalSpelling&) = delete;

  // Opens the store at a DOS path (the data folder's, or the folder where the whole set lies)
  // for reading only. False when there is none or it cannot be read: every look-up then finds
  // nothing, and the records' own texts are shown, as before the store existed.
  bool Open(const std::string& dos_path);
  void Close();
  bool IsOpen() const { return open_; }

  // The name of person `code` as written, when it was kept for `stored`, the CP437 name its
  // record holds now; nothing otherwise.
  std::optional<std::string> PersonName(std::int32_t code, std::string_view stored);
  // The same for location `code` and its CP437 place name.
  std::optional<std::string> PlaceName(std::int32_t code, std::string_view stored);

  // What a picture shows: the original when kept, else the record's text in UTF-8.
  std::string PersonNameText(std::int32_t code, std::string_view stored);
  std::string PlaceNameText(std::int32_t code, std::string_view stored);

 private:
  std::optional<std::string> Find(SpellingKind kind, std::int32_t code, std::string_view stored);

  platform::RecordEngine& engine_;
  std::string position_ = std::string(platform::kPositionBlockSize, ' ');
  std::string key_;
  std::string buffer_;
  bool open_ = false;
};

}  // namespace zt::database
