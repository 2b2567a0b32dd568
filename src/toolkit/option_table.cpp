// Where every option lies in the options file, and the reads and writes of one value.

#include "toolkit/option_table.h"

#include <array>
#include <charconv>

#include "platform/text.h"

namespace zt {
namespace {

using enum OptionView;
using enum OptionKind;

// Printer codes are three-digit decimal byte values. A first value of 0 switches a whole
// sequence off; a later 0 is sent as a zero byte, so unused places hold 999, which is never sent.
constexpr auto kOptions = std::to_array<OptionInfo>({
    {"HighlightColour", kShort, 1, 3, kNumber, "14", "highlight ink (yellow): row-25 fields"},
    {"BackColour", kShort, 2, 3, kNumber, "1",
     "screen paper (blue); also the ink of an edited field"},
    {"TextColour", kShort, 3, 3, kNumber, "7", "normal text ink (light grey)"},
    {"PrinterSequence2.1", kShort, 6, 3, kNumber, "27",
     "compressed print code 1 (ESC; 0 = none sent)"},
    {"PrinterSequence2.2", kShort, 7, 3, kNumber, "64", "compressed print code 2 (@: reset)"},
    {"PrinterSequence2.3", kShort, 8, 3, kNumber, "15", "compressed print code 3 (SI: condensed)"},
    {"PrinterSequence2.4", kShort, 9, 3, kNumber, "999", "compressed print code 4 (999 = unused)"},
    {"PrinterSequence2.5", kShort, 10, 3, kNumber, "999", "compressed print code 5"},
    {"PrinterSequence2.6", kShort, 11, 3, kNumber, "999", "compressed print code 6"},
    {"PrinterSequence2.7", kShort, 12, 3, kNumber, "999", "compressed print code 7"},
    {"PrinterSequence1.1", kShort, 13, 3, kNumber, "27",
     "regular print code 1 (ESC; 0 = none sent)"},
    {"PrinterSequence1.2", kShort, 14, 3, kNumber, "64", "regular print code 2 (@: reset)"},
    {"PrinterSequence1.3", kShort, 15, 3, kNumber, "18",
     "regular print code 3 (DC2: no condensed)"},
    {"PrinterSequence1.4", kShort, 16, 3, kNumber, "999", "regular print code 4 (999 = unused)"},
    {"PrinterSequence1.5", kShort, 17, 3, kNumber, "999", "regular print code 5"},
    {"PrinterSequence1.6", kShort, 18, 3, kNumber, "999", "regular print code 6"},
    {"PrinterSequence1.7", kShort, 19, 3, kNumber, "999", "regular print code 7"},
    {"PrinterSequence3.1", kShort, 20, 3, kNumber, "27", "third sequence code 1 (ESC)"},
    {"PrinterSequence3.2", kShort, 21, 3, kNumber, "64", "third sequence code 2 (@: reset)"},
    {"PrinterSequence3.3", kShort, 22, 3, kNumber, "27", "third sequence code 3 (ESC)"},
    {"PrinterSequence3.4", kShort, 23, 3, kNumber, "77", "third sequence code 4 (M: elite)"},
    {"PrinterSequence3.5", kShort, 24, 3, kNumber, "999", "third sequence code 5"},
    {"PrinterSequence3.6", kShort, 25, 3, kNumber, "999", "third sequence code 6"},
    {"PrinterSequence3.7", kShort, 26, 3, kNumber, "999", "third sequence code 7"},
    {"PrinterSequence4.1", kShort, 27, 3, kNumber, "27", "fourth sequence code 1 (ESC)"},
    {"PrinterSequence4.2", kShort, 28, 3, kNumber, "64", "fourth sequence code 2 (@: reset)"},
    {"PrinterSequence4.3", kShort, 29, 3, kNumber, "27", "fourth sequence code 3 (ESC)"},
    {"PrinterSequence4.4", kShort, 30, 3, kNumber, "69", "fourth sequence code 4 (E: emphasized)"},
    {"PrinterSequence4.5", kShort, 31, 3, kNumber, "999", "fourth sequence code 5"},
    {"PrinterSequence4.6", kShort, 32, 3, kNumber, "999", "fourth sequence code 6"},
    {"PrinterSequence4.7", kShort, 33, 3, kNumber, "999", "fourth sequence code 7"},
    {"SidewaysLineSpacing", kShort, 34, 3, kNumber, "24", "sideways line spacing in 1/216 inch"},
    {"LineEnd", kShort, 40, 3, kNumber, "0",
     "line end of printed output: 1 LF CR, 2 CR, 3 LF, else CR LF"},
    {"LifeLineChar", kShort, 41, 3, kNumber, "196", "character code of the life line"},
    {"BirthMarkChar", kShort, 44, 3, kNumber, "195",
     "character code of the birth mark (195: end mark 180)"},
    {"PrinterPort", kShort, 47, 3, kNumber, "1", "printer port: 2 = LPT2, else LPT1"},
    {"DefaultOutput", kShort, 51, 3, kNumber, "2",
     "2 = screen when no destination is stored, else printer"},
    {"RequireEnter", kShort, 53, 3, kNumber, "1", "0 = one-letter answers end on the first key"},
    {"SurnameOpen", kShort, 103, 3, kMark, "[", "text that opens a marked surname"},
    {"SurnameClose", kShort, 104, 3, kMark, "]", "text that closes a marked surname"},
    {"ExactNameFirst", kShort, 130, 3, kNumber, "1", "nonzero = search the whole typed name first"},
    {"EscapeQuits", kShort, 132, 3, kNumber, "1",
     "Esc: 1 gives up, 0 clears/restores, else nothing"},
    {"HelpKeyF10", kShort, 133, 3, kNumber, "0",
     "0 = F1 acts like F10; 1 = F10 only (texts reworded)"},
    {"ReferenceRightAligned", kShort, 134, 3, kNumber, "0", "1 = /references right-aligned in 15"},
    {"OutputDestination", kShort, 180, 3, kLetter, "",
     "D screen, A/B text file, P printer, blank = default"},
    {"SecondDateLabel", kMedium, 28, 9, kText, "Baptized", "label before a person's second date"},
    {"DataPathSetting", kLong, 13, 42, kText, "", "directory of the database (blank = current)"},
});

// The numbered regions of the file: short lines 1-54, medium 28-36, long 13-17, short 103-180.
// Medium 34-36 and long 17 are the ranges this program never reads.
struct Region {
  OptionView view;
  int first;
  int last;
};
// Each region starts on the byte where the one before it ends, though the numbering changes. The
// 54 short lines end at 54 * 11 = 594, and medium record 28 starts at 27 * 22 = 594; medium 36
// ends at 792, where long 13 starts; long 17 ends at 1122, where short 103 starts; short 180 ends
// at 1980, the size of the file. Changing one bound alone breaks this chain or the total.
constexpr std::array<Region, 4> kRegions{{
    {kShort, 1, 54},
    {kMedium, 28, 36},
    {kLong, 13, 17},
    {kShort, 103, 180},
}};

bool SameName(std::string_view a, std::string_view b) {
  return Upper(a) == Upper(b);
}

// The trimmed value as a number of at most 3 characters; nothing when it is not one.
std::optional<std::string> CanonicalNumber(std::string_view value) {
  std::string text = Trim(value);
  std::string_view digits = text;
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading plus.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Six digits at most keep the result well inside an int. Whether it fits the option's field is
  // left to the caller: 1000 passes here, and WriteOptionValue then answers kTooLong.
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  int n = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops without an error at the first character it cannot use, so 1a parses as 1;
  // comparing end with the end of the text is what refuses it.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Printing the number again drops leading zeros and a plus sign, so 007 becomes 7 and fits a
  // field with room to spare.
  return std::to_string(negative ? -n : n);
}

}  // namespace

// Offsets are multiples of this length, so it counts the whole line with its CR LF: a short line
// is 5 + 1 + 3 + 2 = 11.
int RecordLength(OptionView view) {
  switch (view) {
    case kShort:
      return 11;
    case kMedium:
      return 22;
    case kLong:
      return 66;
  }
  // Reached only by a value that is none of the enumerators.
  return 11;
}

// This is the room in the line, which can exceed what an option uses. SecondDateLabel has a width
// of 9 in an 11-byte field: a write accepts 9 bytes but refills all 11, and a read takes 9.
int FieldWidth(OptionView view) {
  switch (view) {
    case kShort:
      return 3;
    case kMedium:
      return 11;
    case kLong:
      return 42;
  }
  return 3;
}

std::string_view ViewName(OptionView view) {
  switch (view) {
    case kShort:
      return "short";
    case kMedium:
      return "medium";
    case kLong:
      return "long";
  }
  return "short";
}

// Records count from 1, so record - 1 whole lines come first, and 6 skips the label and the byte
// after it: short record 3 gives 2 * 11 + 6 = 28. Record 0 would wrap to a huge unsigned offset.
std::size_t FieldOffset(OptionView view, int record) {
  return static_cast<std::size_t>(record - 1) * RecordLength(view) + 6;
}

std::span<const OptionInfo> OptionTable() {
  return kOptions;
}

// Returns the first match, so of two names that differ only in case the later could not be
// reached. The pointer leads into the constant table and stays valid for the whole run.
const OptionInfo* FindOption(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (SameName(option.name, name)) return &option;
  }
  return nullptr;
}

// Offsets come from each view's own numbering and not from a running total, so the lines join
// without gaps only because the bounds in kRegions meet.
std::vector<OptionLine> OptionFileLines() {
  std::vector<OptionLine> lines;
  for (const Region& region : kRegions) {
    for (int record = region.first; record <= region.last; ++record) {
      lines.push_back(
          {static_cast<std::size_t>(record - 1) * RecordLength(region.view), region.view, record});
    }
  }
  return lines;
}

std::optional<std::string> ReadOptionField(std::string_view image, const OptionInfo& option) {
  // The exact size keeps the substr below in range for each record in the table; substr throws
  // when its start lies past the end.
  if (image.size() != kOptionsImageSize) return std::nullopt;
  return std::string(image.substr(FieldOffset(option.view, option.record), option.width));
}

std::optional<std::string> ReadOptionValue(std::string_view image, const OptionInfo& option) {
  std::optional<std::string> field = ReadOptionField(image, option);
  if (!field) return std::nullopt;
  switch (option.kind) {
    case kNumber:
      return std::to_string(WholeNumber(*field));
    case kMark: {
      std::string mark = TrimLeft(*field);
      // A blank mark falls back to the table, so blanks cannot be stored to mean no mark: an
      // emptied SurnameClose reads as ].
      return mark.empty() ? std::string(option.default_value) : mark;
    }
    case kLetter:
      return Trim(*field);
    case kText:
      // Leading blanks are kept: the program does not drop them either.
      return TrimRight(*field);
  }
  return field;
}

// Checks what holds for every kind, builds a complete new field according to the kind, then
// replaces the old one in a single step. All refusals come before that step, which is why a failed
// call leaves the image as it was.
OptionWriteStatus WriteOptionValue(std::string& image, const OptionInfo& option,
                                   std::string_view value) {
  if (image.size() != kOptionsImageSize) return OptionWriteStatus::kWrongSize;
  // The bytes are taken as unsigned because, where char is signed, CP437 characters above 127
  // would be negative and count as below 32. The raw value is checked, before any trimming.
  for (unsigned char c : value) {
    if (c < 32) return OptionWriteStatus::kBadCharacter;
  }
  const auto width = static_cast<std::size_t>(FieldWidth(option.view));
  std::string field;
  switch (option.kind) {
    case kNumber: {
      std::optional<std::string> number = CanonicalNumber(value);
      if (!number) return OptionWriteStatus::kNotANumber;
      // The sign counts toward the width: -99 fits three bytes, -100 does not.
      if (number->size() > static_cast<std::size_t>(option.width)) {
        return OptionWriteStatus::kTooLong;
      }
      // The subtraction is unsigned, so it relies on option.width being no larger than the field
      // width.
      field = std::string(width - number->size(), ' ') + *number;
      break;
    }
    case kMark: {
      // Leading blanks are dropped on reading and trailing ones kept, so a mark goes to the
      // right of its field: "[  " would read as "[" followed by two blanks.
      std::string mark = Trim(value);
      if (mark.size() > static_cast<std::size_t>(option.width)) return OptionWriteStatus::kTooLong;
      field = std::string(width - mark.size(), ' ') + mark;
      break;
    }
    case kLetter: {
      // The program writes its letter back into the first byte, so the letter goes there.
      std::string letter = Upper(Trim(value));
      // Length is tested before the letter itself, so DA is reported as too long and not as an
      // unknown destination.
      if (letter.size() > 1) return OptionWriteStatus::kTooLong;
      // Blank is a valid choice; without the empty test, letter[0] would be a zero byte and be
      // refused.
      if (!letter.empty() && std::string_view("PDAB").find(letter[0]) == std::string_view::npos) {
        return OptionWriteStatus::kNotADestination;
      }
      field = FitWidth(letter, width);
      break;
    }
    case kText: {
      // Only the right side is trimmed, to match ReadOptionValue, so leading blanks count toward
      // the width. Christened has 10 letters and is refused for SecondDateLabel, although its
      // field has 11 bytes.
      std::string text = TrimRight(value);
      if (text.size() > static_cast<std::size_t>(option.width)) return OptionWriteStatus::kTooLong;
      field = FitWidth(text, width);
      break;
    }
  }
  // The old and the new field have the same length, so the line end and everything after it keep
  // their positions.
  image.replace(FieldOffset(option.view, option.record), width, field);
  return OptionWriteStatus::kOk;
}

std::string_view OptionWriteMessage(OptionWriteStatus status) {
  switch (status) {
    case OptionWriteStatus::kOk:
      return "changed";
    case OptionWriteStatus::kWrongSize:
      return "the options file is not 1980 bytes long";
    case OptionWriteStatus::kTooLong:
      return "the value is too long for its field";
    case OptionWriteStatus::kNotANumber:
      return "the value must be a whole number";
    case OptionWriteStatus::kBadCharacter:
      return "the value holds a control character";
    case OptionWriteStatus::kNotADestination:
      return "the destination must be P, D, A, B or blank";
  }
  // Reached only by a status outside the enumerators.
  return "not changed";
}

}  // namespace zt
