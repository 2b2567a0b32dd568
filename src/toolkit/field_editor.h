// The one input routine of the program: a fixed-width field edited in place with the keyboard
// and the mouse, left with a result code that callers read as acceptance or as a command.
#pragma once

#include <string>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "toolkit/options.h"

namespace zt {

// EditResult values.
namespace edit_result {
inline constexpr int kEnter = 0, kBack = 1, kForward = 2, kHelp = 3, kF5 = 4, kF9 = 5, kQuit = 6,
                     kF8 = 7, kCtrlA = 8, kF6 = 10;
}

// Hooks for the services reachable from any field that live in other modules: the Alt-key
// macros and the accented-character chart. The default does nothing.
class FieldServices {
 public:
  virtual ~FieldServices() = default;
  // A key the field editor does not take: expand the macro it maps to, if any. Returns true
  // when the key was a macro key.
  virtual bool ExpandMacro(class FieldEditor&, unsigned char /*scan*/) { return false; }
  // Alt+F10: record the field as a macro.
  virtual void RecordMacro(class FieldEditor&) {}
  // Alt+F2: draw the chart of accented characters (the editor saves and restores the screen).
  virtual bool DrawCharacterChart(platform::Screen&, int /*edit_col*/) { return false; }
};

// Cursor scan lines set at start-up: colour display 6/7 and 0/7, monochrome 12/13 and 0/13.
struct CursorShapes {
  int OverwriteCursorTop = 6, OverwriteCursorBottom = 7;
  int InsertCursorTop = 0, InsertCursorBottom = 7;
};

class FieldEditor {
 public:
  FieldEditor(platform::Screen& screen, platform::Keyboard& keyboard, platform::Mouse& mouse,
              const Options& options, const CursorShapes& cursor, FieldServices& services,
              bool mouse_present);

  // Edits EditText at (EditRow, EditCol); sets EditText, EditCol and EditResult.
  void EditField();

  // Convenience for callers: sets the three inputs, edits, and returns EditText.
  const std::string& Edit(int row, int col, std::string text);

  int EditRow = 1;       // screen row of the field
  int EditCol = 1;       // first column on entry; the cursor column during and after editing
  std::string EditText;  // the field; its length is the field width
  int EditWidth = 0;     // the width taken at entry
  int EditResult = 0;    // how the field was left (edit_result)

  // Shared with the macro services: the cursor's index in EditText (1-based) during a call.
  int Position() const { return position_; }
  // Types one character at the cursor in overwrite fashion (used by macro expansion); false
  // and a beep when the cursor stands past the end.
  bool OverwriteAtCursor(unsigned char c);
  const Options& Settings() const { return options_; }

 private:
  void PrintFieldFrom(int position);
  void ClearRestore();
  bool HandleExtended(unsigned char scan);  // true when the field ends
  bool HandleControl(unsigned char code);   // true when the field ends
  void TypeCharacter(unsigned char code);   // may end the field (RequireEnter 0)
  void ReadMouseReference();
  void OpenChart();
  void CloseChart();
  void Finish();

  platform::Screen& screen_;
  platform::Keyboard& keyboard_;
  platform::Mouse& mouse_;
  const Options& options_;
  const CursorShapes& cursor_;
  FieldServices& services_;
  bool mouse_present_;

  // State of one call.
  int position_ = 1;
  bool insert_ = false;
  bool ended_ = false;
  std::string saved_text_;
  bool chart_shown_ = false;
  int ref_col_ = 0, ref_row_ = 0;
  platform::ScreenImage chart_copy_{};
};

}  // namespace zt
