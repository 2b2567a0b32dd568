// Loading the word table.
#include "shell/word_loader.h"

#include <algorithm>

#include "fileutil/file_utilities.h"
#include "platform/line_input.h"
#include "platform/text.h"

namespace zt {
namespace {

constexpr const char* kLanguageFile = "LANGUAGE.ZTG";
const std::string kBlankLine(78, ' ');

[[noreturn]] void End(int status) {
  throw platform::ProgramEnd{status};
}

}  // namespace

LoadedWords LoadWordTable(platform::Platform& p) {
  auto& screen = p.screen;
  FileUtilities files(p.dos);

  if (files.FindFile(kLanguageFile) != 0) {
    screen.PrintAt(18, 13, "Insert diskette with LANGUAGE.ZTG file and press Enter ");
    platform::LineInput(screen, p.keyboard, "");
    screen.PrintAt(18, 1, kBlankLine);
    if (files.FindFile(kLanguageFile) != 0) {
      screen.PrintAt(19, 1, "Can not find LANGUAGE.ZTG  file");
      p.clock.Wait(3);
      End(1);
    }
  }

  int error = 0;
  auto file = p.dos.Open(kLanguageFile, platform::OpenMode::kInput, error);
  std::int64_t size = file ? file->Size() : -1;
  if (file) file->Close();
  if (size < 0) {
    // A folder of that name, or a file the user may not read: say so instead of guessing.
    screen.LineEnd();
    screen.Print("Can not read LANGUAGE.ZTG  file - DOS error" + FormatNumber(error));
    p.clock.Wait(3);
    End(1);
  }
  if (size < kSmallestLanguageFile) {
    screen.LineEnd();
    screen.Print("Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE ");
    End(1);
  }

  screen.PrintAt(15, 30, "Reading LANGUAGE.ZTG ");
  int count = files.LoadFileLines(kLanguageFile);
  if (count == 0) {
    screen.LineEnd();
    screen.Print("Can not read LANGUAGE.ZTG  file - DOS error" + FormatNumber(files.FileError));
    p.clock.Wait(3);
    End(1);
  }
  if (count < kFewestWords) {
    screen.PrintAt(16, 1, "You need the new LANGUAGE.ZTG file ");
    p.clock.Wait(3);
  }

  std::vector<std::string> lines(static_cast<std::size_t>(count));
  files.RestoreLines(lines);
  // A text file holds no NUL bytes; one that does is some other file under this name, and its
  // "words" would put garbage on every prompt.
  bool binary = std::any_of(lines.begin(), lines.end(),
                            [](const std::string& w) { return w.find('\0') != std::string::npos; });
  if (files.FileError != 0 || binary) {
    screen.LineEnd();
    screen.Print("Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE ");
    End(1);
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
