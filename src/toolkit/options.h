// The user's settings from the options file, read once at start-up; the one owner of the
// option names. Also the colour rule and the colour table built from the three colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zt {
class WordTable;
namespace platform {
class Dos;
}

inline constexpr std::int64_t kOptionsFileSize = 1980;
inline constexpr std::int64_t kDestinationByte = 1976;  // 1-based byte of record 180's value

struct Options {
  int HighlightColour = 15;               // highlight ink: row-25 fields, colour slot 1
  int BackColour = 1;                     // screen background
  int TextColour = 7;                     // normal text ink
  int EditInkColour = 1;                  // ink of a field being edited: a copy of BackColour
  std::array<int, 7> PrinterSequence1{};  // records 13-19: regular print codes
  std::array<int, 7> PrinterSequence2{};  // records 6-12: compressed print codes
  std::array<int, 7> PrinterSequence3{};  // records 20-26: not sent by the chart
  std::array<int, 7> PrinterSequence4{};  // records 27-33: not sent by the chart
  int SidewaysLineSpacing = 0;            // record 34
  int LineEndChoice = 0;                  // record 40: 1 LF CR, 2 CR, 3 LF, else CR LF
  std::string LineEnd = "\r\n";           // the line-end bytes built from LineEndChoice
  int LifeLineChar = 196;                 // record 41
  int BirthMarkChar = 195;                // record 44; 195 also makes the end mark 180
  int PrinterPort = 1;                    // record 47: 2 = the second port
  int DefaultOutput = 2;                  // record 51: 2 = the screen when no destination is stored
  int RequireEnter = 1;            // record 53: 0 = one-character fields end on the first key
  std::string SurnameOpen = "[";   // record 103
  std::string SurnameClose = "]";  // record 104
  int ExactNameFirst = 0;          // record 130
  int EscapeQuits = 1;             // record 132: 1 quit, 0 clear/restore, other: nothing
  int HelpKeyF10 = 0;              // record 133: 0 F1 = F10, 1 F10 alone (and words reworded)
  int ReferenceRightAligned = 0;   // record 134
  std::string OutputDestination;   // record 180, trimmed: "D", "A", "B", other = printer
  std::string SecondDateLabel = "Baptized ";  // medium record 28, first 9 characters
  std::string DataPathSetting;                // long record 13, 42 characters untrimmed
};

// The value of a 3-byte option field: blanks skipped, one sign, digits (blanks between them
// skipped), 0 when not a number; held as 16 bits.
int OptionValue(std::string_view field);

// Reads every option from the 1980-byte options file (whose size the caller has checked) and
// applies the help-key rewording to the word table. Returns false when the file cannot be read.
[[nodiscard]] bool LoadOptions(platform::Dos& dos, const std::string& path, WordTable& words,
                               Options& options);

// The attribute byte of an ink and a paper colour: an ink above 15 gives up 16 to the paper's
// blink bit; paper * 16 + ink, low byte.
unsigned char MakeAttribute(int ink, int paper);

// The 20 colour slots of the screen painter, slot 1 at index 0.
using ColourSlots = std::array<unsigned char, 20>;
ColourSlots BuildColourTable(const Options& options);

}  // namespace zt
