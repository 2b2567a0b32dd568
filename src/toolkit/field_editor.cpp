// The field editor: every prompt of the program is answered here.
#include "toolkit/field_editor.h"

namespace zt {
namespace {

using platform::Key;
namespace scan = platform::scan;

// Half-way through a cell: 100 / 8 + 1 = 13, and 96 to 103 all give 13, so small jitters of the
// pointer do not count as movement.
constexpr int kMouseHome = 100;       // the pointer is parked here, cell (13, 13)
// The comparison is strict, so mid-text it takes a fifth row: from row 13 the pointer must reach
// row 8 or row 18. With the cursor at the first position a single row is enough.
constexpr int kMouseRowsToLeave = 4;  // rows the mouse must travel to leave a field mid-text

// An empty view counts as blank. Backspace relies on this when the cursor stands just past the
// last character.
bool AllBlank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Everything but the mouse flag is held by reference, so those objects must outlive the editor,
// and a changed option takes effect the next time it is read. With mouse_present false the mouse
// is not touched.
FieldEditor::FieldEditor(platform::Screen& screen, platform::Keyboard& keyboard,
                         platform::Mouse& mouse, const Options& options, const CursorShapes& cursor,
                         FieldServices& services, bool mouse_present)
    : screen_(screen),
      keyboard_(keyboard),
      mouse_(mouse),
      options_(options),
      cursor_(cursor),
      services_(services),
      mouse_present_(mouse_present) {}

// The result refers to EditText itself, so the next edit overwrites it; a caller that needs the
// text longer must copy it.
const std::string& FieldEditor::Edit(int row, int col, std::string text) {
  EditRow = row;
  EditCol = col;
  EditText = std::move(text);
  EditField();
  return EditText;
}

void FieldEditor::ReadMouseReference() {
  auto state = mouse_.GetPosition();
  ref_col_ = state.x / 8 + 1;
  ref_row_ = state.y / 8 + 1;
}

// Prints at the current screen cursor, so the caller must first locate it on the column that
// belongs to position. The cursor is then put back, because printing moves it.
void FieldEditor::PrintFieldFrom(int position) {
  auto& screen = screen_;
  int row = screen.Row(), col = screen.Col();
  screen.Print(std::string_view(EditText).substr(static_cast<std::size_t>(position - 1)));
  screen.Locate(row, col);
}

// One key both clears and restores. "Smith" is saved and blanked, and a second press brings it
// back. If "Jo" is typed in between, the second press saves "Jo" instead and "Smith" is gone.
void FieldEditor::ClearRestore() {
  if (!AllBlank(EditText) || saved_text_.empty()) {
    saved_text_ = EditText;
    EditText.assign(static_cast<std::size_t>(EditWidth), ' ');
  } else {
    EditText = saved_text_;
    saved_text_.clear();
  }
  // EditCol must be moved back before position_ is reset, since the distance to the first column
  // comes from the old position.
  EditCol -= position_ - 1;
  position_ = 1;
  screen_.Locate(EditRow, EditCol);
  PrintFieldFrom(1);
}

// Position EditWidth + 1, just past the last character, is a legal place for the cursor but not
// for typing. This method does not end the field, so a macro typed into a one-column field leaves
// it open.
bool FieldEditor::OverwriteAtCursor(unsigned char c) {
  if (position_ > EditWidth) {
    screen_.Beep();
    return false;
  }
  auto& screen = screen_;
  screen.Locate(EditRow, EditCol);
  screen.Print(std::string(1, static_cast<char>(c)));
  EditText[static_cast<std::size_t>(position_ - 1)] = static_cast<char>(c);
  ++position_;
  ++EditCol;
  return true;
}

void FieldEditor::TypeCharacter(unsigned char code) {
  if (position_ > EditWidth) {
    screen_.Beep();
    return;
  }
  if (!insert_) {
    OverwriteAtCursor(code);
    if (options_.RequireEnter == 0 && EditWidth == 1) {
      EditResult = edit_result::kEnter;
      ended_ = true;
    }
    return;
  }
  // A character is never inserted at the last position, nor into a full field.
  if (EditText.back() != ' ' || position_ >= EditWidth) {
    screen_.Beep();
    return;
  }
  // Inserting and then dropping the last character keeps the length at EditWidth. The check above
  // ensures that only a blank drops off: "ab  " with x typed at position 2 becomes "axb ".
  EditText.insert(static_cast<std::size_t>(position_ - 1), 1, static_cast<char>(code));
  EditText.pop_back();
  screen_.Locate(EditRow, EditCol);
  PrintFieldFrom(position_);
  ++position_;
  ++EditCol;
}

// Returns the new value of ended_; EditResult is set only on the paths that return true.
bool FieldEditor::HandleControl(unsigned char code) {
  switch (code) {
    case 13:
      EditResult = edit_result::kEnter;
      return true;
    case 8: {
      if (position_ == 1) return false;
      auto& screen = screen_;
      // With nothing but blanks from the cursor on, one cell is wiped. Otherwise the rest moves
      // left and a blank fills the end: "abc" with the cursor on c becomes "ac ".
      if (AllBlank(std::string_view(EditText).substr(static_cast<std::size_t>(position_ - 1)))) {
        --position_;
        --EditCol;
        screen.Locate(EditRow, EditCol);
        screen.Print(" ");
        EditText[static_cast<std::size_t>(position_ - 1)] = ' ';
      } else {
        EditText.erase(static_cast<std::size_t>(position_ - 2), 1);
        EditText.push_back(' ');
        --position_;
        --EditCol;
        screen.Locate(EditRow, EditCol);
        PrintFieldFrom(position_);
      }
      return false;
    }
    case 27:
      // Any value other than 0 or 1 makes Esc do nothing.
      if (options_.EscapeQuits == 0) {
        ClearRestore();
      } else if (options_.EscapeQuits == 1) {
        EditResult = edit_result::kQuit;
        return true;
      }
      return false;
    case 9:
      EditResult = edit_result::kForward;
      return true;
    case 1:
      EditResult = edit_result::kCtrlA;
      return true;
    default:
      return false;
  }
}

// A case that returns has used the key up; one that breaks, such as Left at the first position,
// passes it on to the macro lookup below.
bool FieldEditor::HandleExtended(unsigned char s) {
  auto end_with = [&](int result) {
    EditResult = result;
    return true;
  };
  switch (s) {
    case scan::kDown:
      return end_with(edit_result::kForward);
    case scan::kShiftTab:
    case scan::kUp:
      return end_with(edit_result::kBack);
    case scan::kHome:
      EditCol -= position_ - 1;
      position_ = 1;
      return false;
    case scan::kEnd: {
      auto last = EditText.find_last_not_of(' ');
      int target = 1;
      if (last != std::string::npos) {
        // For "Smith" in ten columns last is 4 and the target is 6; in five columns the target is
        // cut back to 5.
        target = static_cast<int>(last) + 2;         // one after the last non-blank
        if (target > EditWidth) target = EditWidth;  // ... or on it at the field's end
      }
      EditCol += target - position_;
      position_ = target;
      return false;
    }
    case scan::kF10:
      return end_with(edit_result::kHelp);
    case scan::kF1:
      if (options_.HelpKeyF10 == 0) return end_with(edit_result::kHelp);
      break;
    case scan::kCtrlF3:
      ClearRestore();
      return false;
    case scan::kLeft:
      if (position_ >= 2) {
        --position_;
        --EditCol;
        return false;
      }
      break;
    case scan::kRight:
      // The test allows a step from the last character to the place just past it, but no further.
      if (position_ <= EditWidth) {
        ++position_;
        ++EditCol;
        return false;
      }
      break;
    case scan::kF5:
      return end_with(edit_result::kF5);
    case scan::kF9:
    case scan::kPgDn:
      return end_with(edit_result::kF9);
    case scan::kF7:
      return end_with(edit_result::kQuit);
    case scan::kF8:
      return end_with(edit_result::kF8);
    case scan::kAltF2:
      OpenChart();
      return false;
    case scan::kIns:
      insert_ = !insert_;
      return false;
    case scan::kDel:
      if (position_ <= EditWidth) {
        EditText.erase(static_cast<std::size_t>(position_ - 1), 1);
        EditText.push_back(' ');
        screen_.Locate(EditRow, EditCol);
        PrintFieldFrom(position_);
        return false;
      }
      break;
    case scan::kAltF10:
      services_.RecordMacro(*this);
      return false;
    case scan::kF6:
      return end_with(edit_result::kF6);
    default:
      break;
  }
  // Whatever the table did not take may be a macro key; anything else is ignored.
  services_.ExpandMacro(*this, s);
  return false;
}

// The picture is taken before the chart is drawn and kept only if drawing succeeds. The main loop
// closes an open chart before it handles Alt+F2, so the picture never contains the chart.
void FieldEditor::OpenChart() {
  auto& screen = screen_;
  platform::ScreenImage copy;
  screen.SaveImage(copy);
  int row = screen.Row(), col = screen.Col();
  if (services_.DrawCharacterChart(screen, EditCol)) {
    chart_copy_ = copy;
    chart_shown_ = true;
  }
  screen.Locate(row, col);
}

void FieldEditor::CloseChart() {
  if (!chart_shown_) return;
  screen_.RestoreImage(chart_copy_);
  chart_shown_ = false;
}

// The chart goes first, or restoring the picture would wipe out the final print. The screen cursor
// ends at the field's first column, while EditCol keeps the column where editing stopped.
void FieldEditor::Finish() {
  auto& screen = screen_;
  CloseChart();
  screen.Locate(EditRow, EditCol - position_ + 1);
  screen.SetCursorVisible(false);
  if (EditRow == 25) {
    screen.SetColour(options_.BackColour, options_.HighlightColour);
  } else {
    screen.SetColour(options_.TextColour, options_.EditInkColour);
  }
  screen.Print(EditText);
  screen.Locate(EditRow, EditCol - position_ + 1);
}

void FieldEditor::EditField() {
  auto& screen = screen_;
  auto& mouse = mouse_;
  EditResult = edit_result::kEnter;
  position_ = 1;
  insert_ = false;
  ended_ = false;
  // Forgotten here so that Esc or Ctrl+F3 cannot bring back the text of an earlier field.
  saved_text_.clear();
  chart_shown_ = false;
  // Fixed for the whole call: each edit must leave EditText at this length.
  EditWidth = static_cast<int>(EditText.size());

  screen.Locate(EditRow, EditCol);
  screen.SetCursorVisible(true);
  if (EditRow == 25) {
    screen.SetColour(options_.HighlightColour, options_.BackColour);
  } else {
    screen.SetColour(options_.EditInkColour, options_.TextColour);
  }
  screen.Print(EditText);
  screen.Locate(EditRow, EditCol);

  if (mouse_present_) {
    mouse.SetPosition(kMouseHome, kMouseHome);
    // Wait until no button is held, so the click that led here does not end this field.
    while (mouse.ButtonPressStatus(0) & 3) {
      screen.Present();
      keyboard_.Idle(20);
    }
    ReadMouseReference();
  }

  while (!ended_) {
    // Key handlers may change only position_ and EditCol; the screen cursor catches up here.
    screen.Locate(EditRow, EditCol);
    screen.SetCursorVisible(true);
    if (insert_) {
      screen.SetCursorShape(cursor_.InsertCursorTop, cursor_.InsertCursorBottom);
    } else {
      screen.SetCursorShape(cursor_.OverwriteCursorTop, cursor_.OverwriteCursorBottom);
    }

    std::optional<Key> key;
    bool mouse_arrow = false;
    bool presented = false;
    while (!key) {
      key = keyboard_.Poll();
      if (mouse_present_) {
        auto state = mouse.GetPosition();
        int col = state.x / 8 + 1, row = state.y / 8 + 1;
        // Each sideways move becomes one arrow key, however far the pointer went. Parking it again
        // keeps it off the screen edge and restarts the count of rows travelled.
        if (col != ref_col_) {
          key = Key::Ext(col < ref_col_ ? scan::kLeft : scan::kRight);
          mouse_arrow = true;
          mouse.SetPosition(kMouseHome, kMouseHome);
          ReadMouseReference();
        }
        // Vertical movement accumulates: the reference row is kept until the field ends.
        if (row < ref_row_ && (position_ == 1 || ref_row_ - row > kMouseRowsToLeave)) {
          EditResult = edit_result::kBack;
          ended_ = true;
        } else if (row > ref_row_ && (position_ == 1 || row - ref_row_ > kMouseRowsToLeave)) {
          EditResult = edit_result::kForward;
          ended_ = true;
        } else if (state.buttons & 1) {
          EditResult = edit_result::kForward;
          ended_ = true;
        } else if (state.buttons & 2) {
          EditResult = edit_result::kBack;
          ended_ = true;
        }
        if (ended_) break;
      }
      if (!key) {
        // The screen does not change while waiting, so it is presented once per key and not on
        // every poll.
        if (!presented) {
          screen.Present();
          presented = true;
        }
        keyboard_.Idle(20);
      }
    }
    if (ended_) break;

    // A mouse arrow moves the cursor and leaves the chart up; a key closes it. Enter, Esc and
    // Alt+F2 do no more than that, while other keys are then handled as usual, after the restore
    // so that their output is not lost.
    if (chart_shown_ && !mouse_arrow) {
      CloseChart();
      if (key->code == 13 || key->code == 27 || (key->Extended() && key->scan == scan::kAltF2))
        continue;
    }

    if (key->Extended()) {
      screen.SetCursorVisible(false);
      ended_ = HandleExtended(key->scan);
    } else if (key->code >= 31) {
      // Codes from 31 up are typed as text, which includes the chart's 127 to 168.
      TypeCharacter(key->code);
    } else {
      screen.SetCursorVisible(false);
      ended_ = HandleControl(key->code);
    }
  }
  Finish();
}

}  // namespace zt
