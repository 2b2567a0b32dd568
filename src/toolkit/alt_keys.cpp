// Alt-key macros: the file of 38 fixed records, the key-to-record mapping, typing a macro into
// a field and recording one from it.
#include "toolkit/alt_keys.h"

#include <algorithm>

#include "platform/text.h"
#include "toolkit/character_chart.h"

namespace zt {
namespace {

const std::string kEmptyMacro = FitWidth("<", kAltKeyTextLength);
constexpr std::int64_t kFullFileBytes = kAltKeyCount * kAltKeyRecordLength;  // 3078

std::string RecordBytes(const std::string& text) {
  return text + "*\r\n";
}

}  // namespace

int AltKeyRecord(unsigned char scan) {
  int c = scan;
  if (c >= 120 && c <= 123) {
    c -= 94;  // Alt+1 .. Alt+4 fill the gap after the Q row
  } else if (c >= 124 && c <= 128) {
    c -= 85;  // Alt+5 .. Alt+9 after the A row
  } else if (c >= 129 && c <= 131) {
    c -= 78;  // Alt+0, Alt+-, Alt+= after the Z row
  }
  return c >= 16 && c <= 53 ? c - 15 : 0;
}

AltKeys::AltKeys(platform::Dos& dos, platform::Screen& screen, platform::Keyboard& keyboard)
    : dos_(dos), screen_(screen), keyboard_(keyboard) {
  AltKeyText.fill(kEmptyMacro);
}

void AltKeys::LoadAltKeys() {
  AltKeyText.fill(kEmptyMacro);
  int error = 0;
  auto file = dos_.Open(FilePath(), platform::OpenMode::kRandom, error);
  // Without a file (a data folder that is not there) every macro stays empty.
  if (!file) return;
  if (file->Size() < kFullFileBytes) {
    std::string all;
    for (int r = 0; r < kAltKeyCount; ++r) all += RecordBytes(kEmptyMacro);
    if (file->Write(0, all) != 0) return;
  }
  for (int r = 1; r <= kAltKeyCount; ++r) {
    std::string text;
    if (file->Read(platform::RecordOffset(kAltKeyRecordLength, r), kAltKeyTextLength, text) != 0)
      break;
    AltKeyText[static_cast<std::size_t>(r - 1)] = text;
  }
  static_cast<void>(file->Close());
}

void AltKeys::ExpandMacro(FieldEditor& editor, int record) const {
  std::string text = TrimRight(AltKeyText[static_cast<std::size_t>(record - 1)]);
  for (char c : text) {
    if (editor.Position() > editor.EditWidth) {
      screen_.Beep();
      return;
    }
    if (c == '<') return;
    editor.OverwriteAtCursor(static_cast<unsigned char>(c));
  }
}

void AltKeys::RecordMacro(FieldEditor& editor) {
  auto& screen = screen_;
  auto& keyboard = keyboard_;
  const Options& options = editor.Settings();
  int first_col = editor.EditCol - editor.Position() + 1;
  auto redraw = [&] {
    screen.Locate(editor.EditRow, first_col);
    screen.Print(editor.EditText);
    screen.Locate(editor.EditRow, editor.EditCol);
  };

  // The blinking field asks for the Alt key that is to hold it.
  screen.SetColour(options.EditInkColour + 16, options.TextColour);
  redraw();
  screen.SetColour(options.EditInkColour);
  std::optional<platform::Key> key;
  for (bool shown = false; !(key = keyboard.Poll());) {
    if (!shown) screen.Present();
    shown = true;
    keyboard.Idle(20);
  }
  redraw();

  int record = key->Extended() ? AltKeyRecord(key->scan) : 0;
  if (record == 0) {
    screen.Beep();
    return;
  }
  // The field up to its last letter, or up to the cursor when that is further right, so that
  // blanks the person typed on purpose are kept.
  const std::string& field = editor.EditText;
  auto last = field.find_last_not_of(' ');
  std::size_t length = last == std::string::npos ? 0 : last + 1;
  length = std::max(length, static_cast<std::size_t>(editor.Position() - 1));
  length = std::min(length, field.size());
  std::string text = FitWidth(field.substr(0, length) + "<", kAltKeyTextLength);
  // File and table stay alike: a macro that cannot be written is refused.
  if (!WriteRecord(record, text)) {
    screen.Beep();
    return;
  }
  AltKeyText[static_cast<std::size_t>(record - 1)] = text;
}

bool AltKeys::WriteRecord(int record, const std::string& text) {
  int error = 0;
  auto file = dos_.Open(FilePath(), platform::OpenMode::kRandom, error);
  if (!file) return false;
  bool written =
      file->Write(platform::RecordOffset(kAltKeyRecordLength, record), RecordBytes(text)) == 0;
  return file->Close() == 0 && written;
}

bool FieldToolkit::ExpandMacro(FieldEditor& editor, unsigned char scan) {
  int record = AltKeyRecord(scan);
  if (record == 0) return false;
  Macros.ExpandMacro(editor, record);
  return true;
}

bool FieldToolkit::DrawCharacterChart(platform::Screen& /*screen*/, int edit_col) {
  // The painter draws on the same screen the editor saved.
  return zt::DrawCharacterChart(painter_, edit_col);
}

}  // namespace zt
