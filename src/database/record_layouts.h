// The byte layouts of the five record types: each record buffer is a fixed run of bytes, and
// every field is a named slice of it. Codes are 4-byte integers, most significant byte first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zt::database {

// A text slice of a record: first byte (from 1) and width.
struct TextField {
  std::size_t first;
  std::size_t width;
};

// A 4-byte code at a first byte (from 1); count > 1 for a run of codes side by side.
struct CodeField {
  std::size_t first;
  std::size_t count = 1;
};

// One record buffer of exactly N bytes. A read fills the whole buffer, so a field keeps the
// value of the last successful read until the next one.
template <std::size_t N>
class RecordBuffer {
 public:
  static constexpr std::size_t kLength = N;

  RecordBuffer() { bytes.fill(' '); }

  std::string_view Get(TextField f) const { return {bytes.data() + f.first - 1, f.width}; }
  // Cut or padded with blanks to the field's width.
  void Set(TextField f, std::string_view text) {
    for (std::size_t i = 0; i < f.width; ++i)
      bytes[f.first - 1 + i] = i < text.size() ? text[i] : ' ';
  }
  // Code number i (from 0) of a code field.
  std::int32_t Code(CodeField f, std::size_t i = 0) const {
    std::int32_t v = 0;
    const std::size_t at = f.first - 1 + 4 * i;
    for (std::size_t k = 0; k < 4; ++k) {
      v = static_cast<std::int32_t>((static_cast<std::uint32_t>(v) << 8) |
                                    static_cast<unsigned char>(bytes[at + k]));
    }
    return v;
  }
  void SetCode(CodeField f, std::int32_t code, std::size_t i = 0) {
    const auto u = static_cast<std::uint32_t>(code);
    const std::size_t at = f.first - 1 + 4 * i;
    for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(u >> (8 * (3 - k)));
  }
  // The field's bytes as stored (a code field as its 4-byte form).
  std::string_view Raw(CodeField f) const { return {bytes.data() + f.first - 1, 4 * f.count}; }
  void Fill(char c) { bytes.fill(c); }

  std::span<char> Span() { return bytes; }
  std::string_view View() const { return {bytes.data(), N}; }

  std::array<char, N> bytes;  // the record as the record manager reads and writes it
};

// ZTPERSON.DT5, file 1.
struct Person : RecordBuffer<992> {
  static constexpr CodeField code{1};             // person code; key 0
  static constexpr TextField nameKey{5, 10};      // surname part (5) + given-name part (5); key 1
  static constexpr TextField name{15, 40};        // given names first; key 2
  static constexpr TextField reference{95, 15};   // reference code; key 3 (blank = no entry)
  static constexpr CodeField placeCodes{110, 5};  // five location codes
  static constexpr TextField birthDate{274, 15};
  static constexpr TextField secondDate{289, 15};  // second event, shown when birthDate is blank
  static constexpr TextField deathDate{304, 15};
  static constexpr CodeField parentsMarriage{375};  // marriage record of the parents
};

// ZTMARR.DT5, file 3: one record per family.
struct Marriage : RecordBuffer<242> {
  static constexpr CodeField code{1};  // key 0
  static constexpr CodeField husbandCode{5};
  static constexpr CodeField wifeCode{9};
  static constexpr CodeField placeCodes{43, 2};
};

// ZTLOCATE.DT5, file 4.
struct Location : RecordBuffer<47> {
  static constexpr CodeField code{1};           // key 0
  static constexpr TextField placeName{5, 40};  // key 1, unique
};

// ZTSOURCE.DT5, file 5.
struct Source : RecordBuffer<241> {
  static constexpr CodeField code{1};             // key 0
  static constexpr TextField sourceText{5, 234};  // its first 40 bytes are key 1
};

// ZTMAIL.DT5, file 6.
struct Mail : RecordBuffer<265> {
  static constexpr CodeField code{1};         // key 0
  static constexpr TextField mailKey{5, 10};  // key 1
  // Address line i (from 0 to 5), 40 characters each.
  static constexpr TextField AddressLine(std::size_t i) { return {15 + 40 * i, 40}; }
};

// What Create needs to know of each file: its name, record length and file specification.
struct FileLayout {
  std::string_view file_name;  // the DOS name, e.g. "ZTPERSON.DT5"
  int file_number;             // 1, 3, 4, 5, 6
  std::size_t record_length;
};

// The five files' places in kFileLayouts, and in every table of the five that follows it.
enum FileIndex : std::size_t { kPersonFile, kMarriageFile, kLocationFile, kSourceFile, kMailFile };

inline constexpr std::array<FileLayout, 5> kFileLayouts{{
    {"ZTPERSON.DT5", 1, Person::kLength},
    {"ZTMARR.DT5", 3, Marriage::kLength},
    {"ZTLOCATE.DT5", 4, Location::kLength},
    {"ZTSOURCE.DT5", 5, Source::kLength},
    {"ZTMAIL.DT5", 6, Mail::kLength},
}};

// The file specification handed to Create for file index 0-4 (person, marriage, location,
// source, mail): 345, 32, 313, 313 and 48 bytes.
std::string FileSpecification(std::size_t file_index);

// ZTNAMES.DT5, beside the five and written only by the import: the store of original
// spellings (original_spelling.h). A folder imported before it existed, or written by another
// program, has none, and its five files read as they always did.
inline constexpr std::string_view kSpellingFileName = "ZTNAMES.DT5";

// Its file specification: records of variable length, key 0 (unique) their first five bytes.
std::string SpellingFileSpecification();

}  // namespace zt::database
