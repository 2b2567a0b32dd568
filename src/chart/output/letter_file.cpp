// Loading the sideways letter file and the character-to-glyph rule.
#include "chart/output/letter_file.h"

#include <algorithm>
#include <utility>

#include "fileutil/file_utilities.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/screen.h"

namespace zt::chart {

int GlyphOf(unsigned char c) {
  if (c >= 32 && c <= 168) return c - 32;
  switch (c) {
    case 196:
      return 137;  // horizontal line
    case 179:
      return 138;  // vertical line
    case 192:
      return 139;  // corner up and right
    case 195:
      return 140;  // vertical and right
    case 194:
      return 141;  // down and horizontal
    case 218:
      return 142;  // corner down and right
    case 191:
      return 143;  // corner down and left
    case 217:
      return 144;  // corner up and left
    case 197:
      return 145;  // vertical and horizontal
    case 180:
      return 146;  // vertical and left
    case 193:
      return 147;  // up and horizontal
    default:
      return 0;  // control codes and the other pieces print as blanks
  }
}

LetterFile::LetterFile(Services platform, std::string data_path)
    : platform_(platform), DataPath(std::move(data_path)) {}

bool LetterFile::Load() {
  platform::Screen& screen = platform_.screen;
  screen.Clear();
  screen.LineEnd();
  screen.PrintAt(2, 1, "One moment . . . reading file SIDEWAYS.DTA");
  screen.Present();

  FileUtilities files(platform_.dos);
  std::string path(kLetterFile);
  if (files.FindFile(path) != 0) {
    path = DataPath + std::string(kLetterFile);
    if (files.FindFile(path) != 0) {
      screen.LineEnd();
      screen.Print("Could not find it. ");
      screen.LineEnd();
      screen.Print("Put SIDEWAYS.DTA in the default directory or with the DT5 files");
      screen.LineEnd();
      (void)platform::LineInput(screen, platform_.keyboard, "Push Enter ");  // any answer goes on
      return false;
    }
  }

  // A file that is there but cannot be read (a folder of that name, no permission) is as
  // useless as a short one and is reported the same way.
  int error = 0;
  std::string bytes;
  if (auto file = platform_.dos.Open(path, platform::OpenMode::kInput, error)) {
    const std::int64_t size = file->Size();
    if (size >= kShortestLetterFile) {
      error = file->Read(0, std::min<std::int64_t>(size, kLetterFileSize), bytes);
    }
    (void)file->Close();  // read only: the bytes are in hand, a failing close loses nothing
  }
  if (error != 0 || bytes.size() < static_cast<std::size_t>(kShortestLetterFile)) {
    screen.Beep();
    screen.LineEnd();
    screen.Print("invalid file");
    platform_.clock.Wait(3);
    return false;
  }
  Table.fill(0);
  std::copy(bytes.begin(), bytes.end(), Table.begin());
  return true;
}

}  // namespace zt::chart
