// Loading the word table from the language file at start-up, with its diskette prompt,
// size checks and messages. Ends the program when there is no usable file.
#pragma once

#include <string>

#include "fileutil/word_table.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace zt {

inline constexpr int kFewestWords = 150;
inline constexpr std::int64_t kSmallestLanguageFile = 200;
inline constexpr int kMonthNamesWord = 51;

struct LoadedWords {
  WordTable words;
  std::string MonthNames;  // word 51, moved out of the table
};

// Loads LANGUAGE.ZTG from the current folder through dos; throws platform::ProgramEnd when it
// must end. The screen, keyboard and clock serve the diskette prompt and the messages.
LoadedWords LoadWordTable(platform::Screen& screen, platform::Keyboard& keyboard,
                          platform::Clock& clock, platform::Dos& dos);

}  // namespace zt
