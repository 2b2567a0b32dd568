// The option table against the file layout, and single-value reads and writes.

#include "toolkit/option_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/text.h"

namespace zt {
namespace {

// A 1980-byte image in the line shape with every field blank.
std::string BlankImage() {
  // Labels are blank too, since only line lengths and line ends matter here. Taking 2 off each
  // length leaves room for the CR LF, so the lines add up to the 1980 bytes that reads and writes
  // insist on.
  std::string image;
  for (const OptionLine& line : OptionFileLines()) {
    image += std::string(RecordLength(line.view) - 2, ' ') + "\r\n";
  }
  return image;
}

const OptionInfo& Option(std::string_view name) {
  const OptionInfo* option = FindOption(name);
  // Throwing ends the test with a message for a misspelt name instead of dereferencing null. The
  // reference returned is to the table's own entry, so its address can be compared.
  if (option == nullptr) throw std::runtime_error("no option " + std::string(name));
  return *option;
}

// The variable next carries the end of the previous line, so the first check finds gaps and
// overlaps, while the second ties each offset to its view's numbering. Both must hold where the
// view changes: medium record 28 starts at 27 * 22 = 594, just where the 54 short lines end.
TEST(OptionTable, LinesCoverTheFileAndStartWhereTheirViewsNumberThem) {
  std::size_t next = 0;
  for (const OptionLine& line : OptionFileLines()) {
    EXPECT_EQ(line.offset, next) << ViewName(line.view) << " " << line.record;
    EXPECT_EQ(line.offset, static_cast<std::size_t>(line.record - 1) * RecordLength(line.view));
    next = line.offset + RecordLength(line.view);
  }
  EXPECT_EQ(next, kOptionsImageSize);
}

TEST(OptionTable, EveryOptionLiesInsideTheValueFieldOfOneLine) {
  const std::vector<OptionLine> lines = OptionFileLines();
  std::set<std::string> names;
  for (const OptionInfo& option : OptionTable()) {
    // insert reports false for a repeat. Names are upper-cased first because FindOption ignores
    // case, so a twin in other letters would be hidden.
    EXPECT_TRUE(names.insert(Upper(option.name)).second) << option.name;
    // WriteOptionValue pads by the field width minus the value's size, an unsigned difference that
    // could wrap if an option were wider than its field.
    EXPECT_LE(option.width, FieldWidth(option.view)) << option.name;
    bool found = false;
    for (const OptionLine& line : lines) {
      // View and record must both match, since one number names different lines in different
      // views.
      if (line.view == option.view && line.record == option.record) found = true;
    }
    EXPECT_TRUE(found) << option.name << " is in a range the program does not read";
  }
  // The records the program reads, by name as its code uses them.
  const std::vector<std::pair<std::string_view, int>> records = {{"HighlightColour", 1},
                                                                 {"BackColour", 2},
                                                                 {"TextColour", 3},
                                                                 {"PrinterSequence2.1", 6},
                                                                 {"PrinterSequence2.7", 12},
                                                                 {"PrinterSequence1.1", 13},
                                                                 {"PrinterSequence1.7", 19},
                                                                 {"PrinterSequence3.1", 20},
                                                                 {"PrinterSequence4.7", 33},
                                                                 {"SidewaysLineSpacing", 34},
                                                                 {"LineEnd", 40},
                                                                 {"LifeLineChar", 41},
                                                                 {"BirthMarkChar", 44},
                                                                 {"PrinterPort", 47},
                                                                 {"DefaultOutput", 51},
                                                                 {"RequireEnter", 53},
                                                                 {"SurnameOpen", 103},
                                                                 {"SurnameClose", 104},
                                                                 {"ExactNameFirst", 130},
                                                                 {"EscapeQuits", 132},
                                                                 {"HelpKeyF10", 133},
                                                                 {"ReferenceRightAligned", 134},
                                                                 {"OutputDestination", 180},
                                                                 {"SecondDateLabel", 28},
                                                                 {"DataPathSetting", 13}};
  // The expected numbers are written out and not taken from the table, so an entry moved by
  // mistake fails here.
  for (const auto& [name, record] : records) EXPECT_EQ(Option(name).record, record) << name;
  // Each offset is the whole lines before the record plus 6 bytes: 179 * 11 + 6, 27 * 22 + 6 and
  // 12 * 66 + 6.
  EXPECT_EQ(FieldOffset(OptionView::kShort, 180), 1975u);  // the byte written back at exit
  EXPECT_EQ(FieldOffset(OptionView::kMedium, 28), 600u);
  EXPECT_EQ(FieldOffset(OptionView::kLong, 13), 798u);
}

TEST(OptionTable, NamesAreFoundWithoutRegardToCase) {
  // Pointers are compared, so the lookup must land on the very same table entry. The next two
  // lines show that a near spelling and an empty name find nothing.
  EXPECT_EQ(FindOption("highlightcolour"), &Option("HighlightColour"));
  EXPECT_EQ(FindOption("HighlightColor"), nullptr);
  EXPECT_EQ(FindOption(""), nullptr);
}

// The fields are put into the image directly because WriteOptionValue would refuse abc or blanks.
// Reading is more lenient than writing: the blank inside 1 2 is skipped, giving 12, and a field
// without a number gives 0.
TEST(OptionTable, ReadsNumbersByTheProgramsRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  7", "7"}, {"-1 ", "-1"}, {"1 2", "12"}, {"abc", "0"}, {"   ", "0"}, {"+42", "42"}};
  for (const auto& [field, value] : cases) {
    std::string image = BlankImage();
    image.replace(FieldOffset(OptionView::kShort, 1), 3, field);
    EXPECT_EQ(ReadOptionValue(image, Option("HighlightColour")), value) << "[" << field << "]";
  }
}

// For a refused write, field and read are left empty and not compared; the loop then checks only
// that the image is unchanged.
struct WriteCase {
  std::string_view name;
  std::string value;
  OptionWriteStatus status;
  std::string field;  // the whole value field afterwards, when written
  std::string read;   // the value read back
};

TEST(OptionTable, WritesValuesInTheShapeTheProgramReads) {
  const std::vector<WriteCase> cases = {
      {"HighlightColour", "14", OptionWriteStatus::kOk, " 14", "14"},
      {"HighlightColour", " +5 ", OptionWriteStatus::kOk, "  5", "5"},
      {"HighlightColour", "007", OptionWriteStatus::kOk, "  7", "7"},
      {"LineEnd", "-99", OptionWriteStatus::kOk, "-99", "-99"},
      {"PrinterSequence1.4", "999", OptionWriteStatus::kOk, "999", "999"},
      {"PrinterSequence1.4", "1000", OptionWriteStatus::kTooLong, "", ""},
      {"LineEnd", "-100", OptionWriteStatus::kTooLong, "", ""},
      {"HighlightColour", "abc", OptionWriteStatus::kNotANumber, "", ""},
      {"HighlightColour", "1a", OptionWriteStatus::kNotANumber, "", ""},
      {"HighlightColour", "", OptionWriteStatus::kNotANumber, "", ""},
      // Leading blanks are dropped on reading and trailing ones kept: marks go right.
      {"SurnameOpen", "[", OptionWriteStatus::kOk, "  [", "["},
      {"SurnameClose", "}}", OptionWriteStatus::kOk, " }}", "}}"},
      {"SurnameClose", "", OptionWriteStatus::kOk, "   ", "]"},
      {"SurnameOpen", "<<<<", OptionWriteStatus::kTooLong, "", ""},
      {"OutputDestination", "d", OptionWriteStatus::kOk, "D  ", "D"},
      {"OutputDestination", "", OptionWriteStatus::kOk, "   ", ""},
      {"OutputDestination", "X", OptionWriteStatus::kNotADestination, "", ""},
      {"OutputDestination", "DA", OptionWriteStatus::kTooLong, "", ""},
      {"SecondDateLabel", "Christen.", OptionWriteStatus::kOk, "Christen.  ", "Christen."},
      {"SecondDateLabel", "Christened", OptionWriteStatus::kTooLong, "", ""},
      {"SecondDateLabel", "Bap\r\n", OptionWriteStatus::kBadCharacter, "", ""},
      {"DataPathSetting", std::string(42, 'D'), OptionWriteStatus::kOk, std::string(42, 'D'),
       std::string(42, 'D')},
      {"DataPathSetting", std::string(43, 'D'), OptionWriteStatus::kTooLong, "", ""},
  };
  for (const WriteCase& c : cases) {
    // A failed ASSERT leaves the whole test, so later rows do not run; the trace tells which row
    // it was.
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    const OptionInfo& option = Option(c.name);
    const std::string before = BlankImage();
    std::string image = before;
    ASSERT_EQ(WriteOptionValue(image, option, c.value), c.status);
    ASSERT_EQ(image.size(), kOptionsImageSize);
    const std::size_t at = FieldOffset(option.view, option.record);
    const std::size_t width = FieldWidth(option.view);
    if (c.status != OptionWriteStatus::kOk) {
      EXPECT_EQ(image, before);
      continue;
    }
    // The full field is compared, beyond option.width: the 9 bytes of Christen. must be followed
    // by 2 blanks.
    EXPECT_EQ(image.substr(at, width), c.field);
    // What is read back can differ from what was given: d returns as D, and an empty SurnameClose
    // as its default.
    EXPECT_EQ(ReadOptionValue(image, option), c.read);
    // Nothing outside the field moved.
    EXPECT_EQ(image.substr(0, at), before.substr(0, at));
    // With the size already confirmed, an equal tail also shows that no later byte was shifted.
    EXPECT_EQ(image.substr(at + width), before.substr(at + width));
  }
}

TEST(OptionTable, RefusesAnImageOfTheWrongSize) {
  // An empty image, one byte too few and one too many. The value 7 is valid for TextColour, so the
  // size is the only ground for refusal.
  for (std::size_t size : {0u, 1979u, 1981u}) {
    std::string image(size, ' ');
    const std::string before = image;
    EXPECT_EQ(WriteOptionValue(image, Option("TextColour"), "7"), OptionWriteStatus::kWrongSize);
    EXPECT_EQ(image, before);
    EXPECT_FALSE(ReadOptionValue(image, Option("TextColour")).has_value());
  }
}

}  // namespace
}  // namespace zt
