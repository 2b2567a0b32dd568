// Where every option of this program lies in the 1980-byte options file, with pure reads and
// writes of one value that keep the file's lines, line ends and size as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

inline constexpr std::size_t kOptionsImageSize = 1980;

// The file is read through three record lengths over the same bytes.
enum class OptionView {
  kShort,   // 11-byte lines: label 5, 1, value 3, CR LF
  kMedium,  // 22-byte lines: label 5, 1, text 11, 3, CR LF
  kLong,    // 66-byte lines: label 5, 1, text 42, 16, CR LF
};

enum class OptionKind {
  kNumber,  // a whole number, right-aligned in its 3 bytes
  kText,    // a text, left-aligned and padded with blanks
  kMark,    // a short text read with its leading blanks dropped, so it is stored right-aligned
  kLetter,  // the destination letter, in the field's first byte, read with blanks removed
};

struct OptionInfo {
  std::string_view name;           // the option's name as the program's code spells it
  OptionView view;                 // which record length numbers its record
  int record;                      // record number in that view, from 1
  int width;                       // bytes of the value field the program uses
  OptionKind kind;                 // how a value is written and shown
  std::string_view default_value;  // the value a new options file carries
  std::string_view description;    // one line for listings
};

// One line of the file as the default file is laid out, including the lines this program
// never reads (they keep the same shape so the file stays a file of lines).
struct OptionLine {
  std::size_t offset;  // first byte of the line
  OptionView view;     // its length: 11, 22 or 66
  int record;          // record number in its view
};

int RecordLength(OptionView view);
// Bytes of the value (or text) field of a line of this view: 3, 11 or 42.
int FieldWidth(OptionView view);
std::string_view ViewName(OptionView view);
// Byte offset of a record's value field, counted from 0.
std::size_t FieldOffset(OptionView view, int record);

// Every option the program reads, in file order.
std::span<const OptionInfo> OptionTable();
// The option of that name, compared without regard to case; null when there is none.
const OptionInfo* FindOption(std::string_view name);
// Every line of the 1980 bytes in file order; together they cover the file exactly.
std::vector<OptionLine> OptionFileLines();

// The bytes of the option's field that the program reads (width bytes); nothing when the image
// is not 1980 bytes long.
std::optional<std::string> ReadOptionField(std::string_view image, const OptionInfo& option);
// The value as the program understands it: a number in decimal, a text without its trailing
// blanks, a mark without its leading blanks (a blank mark reads as its default, as in the
// program), the destination letter without blanks.
std::optional<std::string> ReadOptionValue(std::string_view image, const OptionInfo& option);

enum class OptionWriteStatus {
  kOk,
  kWrongSize,        // the image is not 1980 bytes: nothing written
  kTooLong,          // the value does not fit the field
  kNotANumber,       // a number option given something else
  kBadCharacter,     // a control character would break the line shape
  kNotADestination,  // the destination is none of P, D, A, B or blank
};

// Writes one value (CP437 bytes) into its field of the image; the rest of the field is blanked
// and no other byte changes. On any status but kOk the image is untouched.
[[nodiscard]] OptionWriteStatus WriteOptionValue(std::string& image, const OptionInfo& option,
                                                 std::string_view value);
std::string_view OptionWriteMessage(OptionWriteStatus status);

}  // namespace zt
