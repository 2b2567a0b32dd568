// Loading the word table.
#include "toolkit/word_loader.h"

#include <algorithm>

#include "fileutil/file_utilities.h"
#include "fileutil/working_files.h"
#include "platform/line_input.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace zt {
namespace {

constexpr const char* kInvalidFile = "Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE ";

[[noreturn]] void End(std::string message) {
  throw platform::ProgramEnd{1, TrimRight(message)};
}

}  // namespace

LoadedWords LoadWordTable(platform::Screen& screen, platform::Keyboard& keyboard,
                          platform::Clock& clock, platform::Dos& dos) {
  FileUtilities files(dos);

  if (files.FindFile(kLanguageFile) != 0) {
    screen.PrintAt(18, 13, "Insert diskette with LANGUAGE.ZTG file and press Enter ");
    platform::LineInput(screen, keyboard, "");
    screen.PrintAt(18, 1, platform::kBlankLine);
    if (files.FindFile(kLanguageFile) != 0) {
      const std::string message = "Can not find LANGUAGE.ZTG  file";
      screen.PrintAt(19, 1, message);
      clock.Wait(3);
      End(message);
    }
  }

  int error = 0;
  auto file = dos.Open(kLanguageFile, platform::OpenMode::kInput, error);
  std::int64_t size = file ? file->Size() : -1;
  if (file) (void)file->Close();  // opened only to learn its size
  if (size < 0) {
    // A folder of that name, or a file the user may not read: say so instead of guessing.
    const std::string message = "Can not read LANGUAGE.ZTG  file - DOS error" + FormatNumber(error);
    screen.LineEnd();
    screen.Print(message);
    clock.Wait(3);
    End(message);
  }
  if (size < kSmallestLanguageFile) {
    screen.LineEnd();
    screen.Print(kInvalidFile);
    End(kInvalidFile);
  }

  screen.PrintAt(15, 30, "Reading LANGUAGE.ZTG ");
  // Only read: a working folder the user may not write (another user's, a read-only disk)
  // still has its words.
  int count = files.LoadFileLines(kLanguageFile, FileUtilities::Access::kReadOnly);
  if (count == 0) {
    const std::string message =
        "Can not read LANGUAGE.ZTG  file - DOS error" + FormatNumber(files.FileError);
    screen.LineEnd();
    screen.Print(message);
    clock.Wait(3);
    End(message);
  }
  if (count < kFewestWords) {
    screen.PrintAt(16, 1, "You need the new LANGUAGE.ZTG file ");
    clock.Wait(3);
  }

  std::vector<std::string> lines(static_cast<std::size_t>(count));
  files.RestoreLines(lines);
  // A text file holds no NUL bytes; one that does is some other file under this name, and its
  // "words" would put garbage on every prompt.
  bool binary = std::any_of(lines.begin(), lines.end(),
                            [](const std::string& w) { return w.find('\0') != std::string::npos; });
  if (files.FileError != 0 || binary) {
    screen.LineEnd();
    screen.Print(kInvalidFile);
    End(kInvalidFile);
  }

  LoadedWords loaded{WordTable(std::move(lines)), {}};
  if (std::string* months = loaded.words.Entry(kMonthNamesWord)) {
    loaded.MonthNames = *months;
    months->clear();
  }

  screen.PrintAt(15, 19, std::string(42, ' '));
  screen.LineEnd();
  screen.PrintAt(15, 50, "  ");
  screen.SetColour(7, 0);
  return loaded;
}

}  // namespace zt
