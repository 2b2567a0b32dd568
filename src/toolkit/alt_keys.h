// Alt-key macros: 38 short texts kept in ALTKEYS.DT5 in the data folder, typed into any field
// with one Alt key and recorded from a field with Alt+F10; and the services a field reaches
// (macros and the accented-character chart) gathered for the field editor.
#pragma once

#include <array>
#include <string>

#include "platform/dos.h"
#include "toolkit/field_editor.h"
#include "toolkit/painter.h"

namespace zt {

inline constexpr const char* kAltKeysFile = "ALTKEYS.DT5";
inline constexpr int kAltKeyCount = 38;
inline constexpr int kAltKeyRecordLength = 81;  // text 78, flag "*", CR LF
inline constexpr int kAltKeyTextLength = 78;

// The macro record (1-38) an extended scan code selects, or 0 when it is not a macro key.
int AltKeyRecord(unsigned char scan);

class AltKeys {
 public:
  // The screen and keyboard are those of the field a macro is recorded from.
  AltKeys(platform::Dos& dos, platform::Screen& screen, platform::Keyboard& keyboard);

  // Reads ALTKEYS.DT5 (created when missing; a file shorter than 38 records is rebuilt with
  // empty macros) into AltKeyText.
  void LoadAltKeys();
  // Types macro record into the field at the cursor, overwriting; stops at the end mark, or
  // with a beep at the end of the field.
  void ExpandMacro(FieldEditor& editor, int record) const;
  // Alt+F10: shows the field blinking, waits for a key and stores the field under it.
  void RecordMacro(FieldEditor& editor);

  std::string DataPath;  // the data folder prefix, set by start-up before LoadAltKeys
  // Records 1-38 at [0]-[37]: the 78-byte text fields as read or last written.
  std::array<std::string, kAltKeyCount> AltKeyText;

 private:
  std::string FilePath() const { return DataPath + kAltKeysFile; }
  [[nodiscard]] bool WriteRecord(int record, const std::string& text);

  platform::Dos& dos_;
  platform::Screen& screen_;
  platform::Keyboard& keyboard_;
};

// What the field editor reaches beyond its own table: the macros and the chart.
class FieldToolkit final : public FieldServices {
 public:
  FieldToolkit(platform::Dos& dos, platform::Screen& screen, platform::Keyboard& keyboard,
               Painter& painter)
      : Macros(dos, screen, keyboard), painter_(painter) {}

  bool ExpandMacro(FieldEditor& editor, unsigned char scan) override;
  void RecordMacro(FieldEditor& editor) override { Macros.RecordMacro(editor); }
  bool DrawCharacterChart(platform::Screen& screen, int edit_col) override;

  AltKeys Macros;

 private:
  Painter& painter_;
};

}  // namespace zt
