// Reading the options file into the named options, and the colour rules.
#include "toolkit/options.h"

#include <limits>

#include "fileutil/word_table.h"
#include "platform/dos.h"
#include "platform/text.h"

namespace zt {
namespace {

// The three views of the file: record length and where the value field lies in a record.
struct View {
  int record_length, value_offset, value_length;
};
// All three views lie over the same 1980 bytes: 180 records of 11, 90 of 22 or 30 of 66. A medium
// record therefore covers two short ones and a long record six, and a value read through one view
// shares its bytes with records of the others.
constexpr View kShort{11, 6, 3}, kMedium{22, 6, 11}, kLong{66, 6, 42};

std::string_view Field(std::string_view image, View view, int record) {
  // Records count from 1. Short record 180 gives 11 * 179 + 6 = 1975, counted from 0.
  std::size_t at =
      static_cast<std::size_t>(view.record_length) * static_cast<std::size_t>(record - 1) +
      static_cast<std::size_t>(view.value_offset);
  // A record past the end of a short image yields an empty field instead of an out-of-range read.
  if (at + static_cast<std::size_t>(view.value_length) > image.size()) return {};
  return image.substr(at, static_cast<std::size_t>(view.value_length));
}

std::string LineEndFor(int choice) {
  switch (choice) {
    case 1:
      return "\n\r";
    case 2:
      return "\r";
    case 3:
      return "\n";
    default:
      return "\r\n";
  }
}

// The surname marks keep trailing blanks (a mark may be "[ "), but not leading ones.
std::string Mark(std::string_view field, const char* fallback) {
  // A field of blanks trims to nothing, and that is what selects the fallback.
  std::string mark = TrimLeft(field);
  return mark.empty() ? std::string(fallback) : mark;
}

}  // namespace

int OptionValue(std::string_view field) {
  // Values are held in 16 bits; a three-byte field cannot exceed that, but clamp anyway.
  std::int32_t v = WholeNumber(field);
  if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return v;
}

bool LoadOptions(platform::Dos& dos, const std::string& path, WordTable& words, Options& o) {
  int error = 0;
  auto file = dos.Open(path, platform::OpenMode::kInput, error);
  if (!file) return false;
  std::string image;
  // Both failing returns come before the first assignment, so the caller's options and words stay
  // as they were.
  if (file->Read(0, static_cast<std::size_t>(kOptionsFileSize), image) != 0) return false;
  (void)file->Close();  // read only: the bytes are in hand, a failing close loses nothing

  // A field without a number stores 0 over the default in Options; the defaults do not survive a
  // successful load.
  auto value = [&](int record) { return OptionValue(Field(image, kShort, record)); };
  o.HighlightColour = value(1);
  o.BackColour = value(2);
  // This has no record of its own, so it must follow the reading of BackColour.
  o.EditInkColour = o.BackColour;
  o.TextColour = value(3);
  // Four blocks of seven records follow one another from record 6. The first block belongs to
  // PrinterSequence2 and the second to PrinterSequence1, so array numbers do not follow file
  // order.
  for (int i = 0; i < 7; ++i) {
    o.PrinterSequence2[i] = value(6 + i);
    o.PrinterSequence1[i] = value(13 + i);
    o.PrinterSequence3[i] = value(20 + i);
    o.PrinterSequence4[i] = value(27 + i);
  }
  o.SidewaysLineSpacing = value(34);
  o.LineEndChoice = value(40);
  o.LineEnd = LineEndFor(o.LineEndChoice);
  o.LifeLineChar = value(41);
  o.BirthMarkChar = value(44);
  o.PrinterPort = value(47);
  o.DefaultOutput = value(51);
  o.RequireEnter = value(53);

  o.SecondDateLabel = std::string(Field(image, kMedium, 28).substr(0, 9));
  o.DataPathSetting = std::string(Field(image, kLong, 13));

  o.SurnameOpen = Mark(Field(image, kShort, 103), "[");
  o.SurnameClose = Mark(Field(image, kShort, 104), "]");
  o.ExactNameFirst = value(130);
  o.EscapeQuits = value(132);
  o.HelpKeyF10 = value(133);
  o.ReferenceRightAligned = value(134);

  if (o.HelpKeyF10 == 1) {
    for (int n = 1; n <= words.Count(); ++n) {
      std::string* word = words.Entry(n);
      // Four characters replace four, the 0 taking the place of the blank. Loading again into the
      // same table would reword the next " F1 " of a word.
      if (auto at = word->find(" F1 "); at != std::string::npos) word->replace(at, 4, " F10");
    }
  }

  o.OutputDestination = Trim(Field(image, kShort, 180));
  return true;
}

unsigned char MakeAttribute(int ink, int paper) {
  if (ink > 15) {
    ink -= 16;
    paper += 8;
  }
  return static_cast<unsigned char>((paper * 16 + ink) & 0xFF);
}

ColourSlots BuildColourTable(const Options& o) {
  // Colours 8 to 15 drop to 0 to 7 as paper, which keeps the blink bit clear: 14 becomes 6.
  auto as_paper = [](int colour) { return colour >= 8 ? colour - 8 : colour; };
  ColourSlots slots;
  // Slots not set below keep 7, light grey on black.
  slots.fill(7);
  slots[0] = MakeAttribute(o.HighlightColour, as_paper(o.BackColour));
  slots[1] = MakeAttribute(o.BackColour, as_paper(o.HighlightColour));
  slots[2] = MakeAttribute(0, 7);
  slots[4] = MakeAttribute(o.TextColour, as_paper(o.BackColour));
  slots[5] = MakeAttribute(o.BackColour, as_paper(o.TextColour));
  // Red on light grey, or black on light grey when the background is black.
  slots[12] = o.BackColour == 0 ? MakeAttribute(0, 7) : MakeAttribute(4, 7);
  return slots;
}

}  // namespace zt
