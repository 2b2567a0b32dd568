// The field editor's behaviour as key scripts: each case types keys into a field and looks
// at the text, the result code, the cursor and the beeps.
#include "toolkit/field_editor.h"

#include <gtest/gtest.h>

#include "platform/testing/test_platform.h"

namespace zt {
namespace {

struct Fixture {
  platform::TestPlatform machine;
  Options options;
  CursorShapes cursor;
  FieldServices services;
  std::unique_ptr<FieldEditor> editor;

  explicit Fixture(bool mouse = false) {
    machine.mouse.present = mouse;
    editor = std::make_unique<FieldEditor>(machine.screen, machine.keyboard, machine.mouse, options,
                                           cursor, services, mouse);
  }
  void Run(int row, int col, std::string text) { editor->Edit(row, col, std::move(text)); }
};

struct Case {
  const char* name;
  std::string text;  // the field on entry (its width)
  std::string keys;  // key script
  std::string want_text;
  int want_result;
  int want_cursor;  // EditCol after the call, the field starting at column 10
  int want_beeps = 0;
  int escape_quits = 1;
  int require_enter = 1;
  int help_key_f10 = 0;
};

class FieldEditorScript : public testing::TestWithParam<Case> {};

TEST_P(FieldEditorScript, LeavesTextResultAndCursor) {
  const Case& c = GetParam();
  Fixture f;
  f.options.EscapeQuits = c.escape_quits;
  f.options.RequireEnter = c.require_enter;
  f.options.HelpKeyF10 = c.help_key_f10;
  f.machine.keyboard.PushKeys(c.keys);
  f.Run(5, 10, c.text);
  EXPECT_EQ(f.editor->EditText, c.want_text);
  EXPECT_EQ(f.editor->EditResult, c.want_result);
  EXPECT_EQ(f.editor->EditCol, c.want_cursor);
  EXPECT_EQ(f.editor->EditWidth, static_cast<int>(c.text.size()));
  EXPECT_EQ(f.machine.screen.Beeps(), c.want_beeps);
  EXPECT_TRUE(f.machine.keyboard.Exhausted()) << "keys left over: the field ended early";
}

const std::string k10(10, ' ');

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditorScript,
    testing::Values(
        // Typing overwrites and advances; Enter accepts.
        Case{"Overwrite", "abcdef    ", "XY{Enter}", "XYcdef    ", 0, 12},
        Case{"TypePastEndBeeps", "abc", "xyzw{Enter}", "xyz", 0, 13, 1},
        // Insert mode shifts the rest right and drops the last blank.
        Case{"Insert", "abc       ", "{Ins}XY{Enter}", "XYabc     ", 0, 12},
        Case{"InsertIntoFullFieldBeeps", "abcdefghij", "{Ins}X{Enter}", "abcdefghij", 0, 10, 1},
        // At position 10 of a width-10 field: insert refuses, overwrite accepts.
        Case{"InsertAtLastPositionBeeps", k10,
             "{End}{Right}{Right}{Right}{Right}{Right}"
             "{Right}{Right}{Right}{Right}{Ins}X{Enter}",
             k10, 0, 19, 1},
        Case{"OverwriteAtLastPosition", k10,
             "{Right}{Right}{Right}{Right}{Right}{Right}"
             "{Right}{Right}{Right}X{Enter}",
             "         X", 0, 20},
        // Backspace: removes before the cursor, or blanks it when the rest is blank.
        Case{"BackspaceShifts", "abcdef    ", "{Right}{Right}{Bs}{Enter}", "acdef     ", 0, 11},
        Case{"BackspaceInBlankTail", "ab        ", "{End}{Bs}{Enter}", "a         ", 0, 11},
        Case{"BackspaceAtStartDoesNothing", "ab", "{Bs}{Enter}", "ab", 0, 10},
        Case{"Del", "abcdef    ", "{Right}{Del}{Del}{Enter}", "adef      ", 0, 11},
        Case{"DelPastEndIgnored", "ab", "{End}{Right}{Del}{Enter}", "ab", 0, 12},
        // Home and End.
        Case{"EndAfterLastLetter", "ab        ", "{End}{Enter}", "ab        ", 0, 12},
        Case{"EndOnFullFieldStaysOnLast", "abcdefghij", "{End}{Enter}", "abcdefghij", 0, 19},
        Case{"EndOnBlankField", k10, "{Right}{Right}{End}{Enter}", k10, 0, 10},
        Case{"Home", "abc", "{Right}{Right}{Home}X{Enter}", "Xbc", 0, 11},
        // Left stops at the first column, Right one past the last.
        Case{"LeftLimit", "abc", "{Left}{Left}X{Enter}", "Xbc", 0, 11},
        Case{"RightLimit", "abc", "{Right}{Right}{Right}{Right}{Right}{Enter}", "abc", 0, 13},
        // Every result code.
        Case{"Up", "a", "{Up}", "a", 1, 10}, Case{"ShiftTab", "a", "{ShiftTab}", "a", 1, 10},
        Case{"Down", "a", "{Down}", "a", 2, 10}, Case{"Tab", "a", "{Tab}", "a", 2, 10},
        Case{"F10", "a", "{F10}", "a", 3, 10},
        Case{"F1IsHelpWhenF10NotChosen", "a", "{F1}", "a", 3, 10},
        Case{"F1IgnoredWhenF10Chosen", "a", "{F1}{Enter}", "a", 0, 10, 0, 1, 1, 1},
        Case{"F5", "a", "{F5}", "a", 4, 10}, Case{"F9", "a", "{F9}", "a", 5, 10},
        Case{"PgDn", "a", "{PgDn}", "a", 5, 10}, Case{"F7", "a", "{F7}", "a", 6, 10},
        Case{"F8", "a", "{F8}", "a", 7, 10}, Case{"CtrlA", "a", "{CtrlA}", "a", 8, 10},
        Case{"F6", "a", "{F6}", "a", 10, 10}, Case{"EscQuits", "abc", "{Right}{Esc}", "abc", 6, 11},
        // Esc with EscapeQuits 0 clears, a second Esc restores; typing in between replaces.
        Case{"EscClearsThenRestores", "name", "{Esc}{Esc}{Enter}", "name", 0, 10, 0, 0},
        Case{"EscClears", "name", "{Right}{Esc}{Enter}", "    ", 0, 10, 0, 0},
        Case{"TypingAfterClearIsSavedNext", "name", "{Esc}xy{Esc}{Esc}{Enter}", "xy  ", 0, 10, 0,
             0},
        Case{"EscIgnoredForOtherValues", "name", "{Esc}{Enter}", "name", 0, 10, 0, 2},
        Case{"CtrlF3Clears", "name", "{CtrlF3}{Enter}", "    ", 0, 10},
        // One-character fields end on the first key unless Enter is required.
        Case{"OneCharacterCompletesAtOnce", " ", "y", "y", 0, 11, 0, 1, 0},
        Case{"OneCharacterNeedsEnter", " ", "y{Enter}", "y", 0, 11},
        Case{"WideFieldIgnoresRequireEnter", "  ", "yz{Enter}", "yz", 0, 12, 0, 1, 0},
        // Characters above 127 are typed like any other; unknown keys are ignored.
        Case{"HighCharacters", "  ", "{#130}{#148}{Enter}", "\x82\x94", 0, 12},
        Case{"UnknownKeysIgnored", "a", "{F2}{#2}{Alt+Q}{Enter}", "a", 0, 10}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

TEST(FieldEditor, ShowsFieldWhileEditingAndInRestingColoursAfter) {
  Fixture f;
  f.options.EditInkColour = 1;
  f.options.TextColour = 7;
  f.machine.keyboard.PushKeys("Hi");
  f.machine.keyboard.PushCheck([&] {
    EXPECT_EQ(f.machine.screen.RowText(3).substr(4, 5), "Hi   ");
    EXPECT_EQ(f.machine.screen.At(3, 5).attr, 0x71);  // blue on grey while editing
  });
  f.machine.keyboard.PushKeys("{Enter}");
  f.Run(3, 5, "     ");
  EXPECT_EQ(f.machine.screen.At(3, 5).attr, 0x17);  // grey on blue at rest
  EXPECT_FALSE(f.machine.screen.Cursor().visible);
}

TEST(FieldEditor, RowTwentyFiveUsesHighlightColours) {
  Fixture f;
  f.options.HighlightColour = 14;
  f.options.BackColour = 1;
  f.machine.keyboard.PushCheck([&] { EXPECT_EQ(f.machine.screen.At(25, 2).attr, 0x1E); });
  f.machine.keyboard.PushKeys("{Enter}");
  f.Run(25, 2, "ab");
  EXPECT_EQ(f.machine.screen.At(25, 2).attr, 0x61);  // a bright paper keeps its low three bits
}

TEST(FieldEditor, InsertModeChangesTheCursorShape) {
  Fixture f;
  f.machine.keyboard.PushKeys("{Ins}");
  f.machine.keyboard.PushCheck([&] { EXPECT_EQ(f.machine.screen.Cursor().top, 0); });
  f.machine.keyboard.PushKeys("{Ins}");
  f.machine.keyboard.PushCheck([&] { EXPECT_EQ(f.machine.screen.Cursor().top, 6); });
  f.machine.keyboard.PushKeys("{Enter}");
  f.Run(1, 1, "ab");
}

TEST(FieldEditor, WithoutAMouseDriverTheMouseDoesNothing) {
  Fixture f(false);
  // A moving, clicking pointer that no driver reports.
  f.machine.keyboard.PushMouse({0, 0, 1});
  f.machine.keyboard.PushMouse({300, 300, 2});
  f.machine.keyboard.PushKeys("{Enter}");
  f.Run(1, 1, "ab");
  EXPECT_EQ(f.editor->EditResult, 0);
  EXPECT_EQ(f.machine.mouse.set_position_calls, 0);
}

struct MouseCase {
  const char* name;
  std::string keys_before;  // moves the cursor before the mouse acts
  std::vector<platform::MouseState> moves;
  int want_result;
  int want_position;  // EditCol - first column + 1 at the end
};

class FieldEditorMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(FieldEditorMouse, MovementAndButtons) {
  const MouseCase& c = GetParam();
  Fixture f(true);
  f.machine.keyboard.PushKeys(c.keys_before);
  for (auto m : c.moves) f.machine.keyboard.PushMouse(m);
  f.machine.keyboard.PushKeys("{Enter}");
  f.Run(10, 20, "abcdef");
  EXPECT_EQ(f.editor->EditResult, c.want_result);
  EXPECT_EQ(f.editor->EditCol - 20 + 1, c.want_position);
}

// The pointer is parked at (100, 100), cell column 13, row 13; a cell is 8 pixels.
INSTANTIATE_TEST_SUITE_P(
    Pointer, FieldEditorMouse,
    testing::Values(
        MouseCase{
            "RightThenLeftMoveTheCursor", "", {{108, 100, 0}, {108, 100, 0}, {92, 100, 0}}, 0, 2},
        MouseCase{"UpAtFirstPositionLeaves", "", {{100, 92, 0}}, 1, 1},
        MouseCase{"DownAtFirstPositionLeaves", "", {{100, 108, 0}}, 2, 1},
        MouseCase{"UpThreeRowsMidFieldStays", "{Right}", {{100, 76, 0}}, 0, 2},
        MouseCase{"UpFiveRowsMidFieldLeaves", "{Right}", {{100, 76, 0}, {100, 60, 0}}, 1, 2},
        MouseCase{"LeftButtonGoesForward", "{Right}", {{100, 100, 1}}, 2, 2},
        MouseCase{"RightButtonGoesBack", "{Right}", {{100, 100, 2}}, 1, 2}),
    [](const testing::TestParamInfo<MouseCase>& c) { return std::string(c.param.name); });

TEST(FieldEditor, WaitsForAHeldButtonToBeLetGo) {
  Fixture f(true);
  f.machine.mouse.state = {100, 100, 1};  // the click that opened this field
  f.machine.keyboard.PushMouse({100, 100, 0});
  f.machine.keyboard.PushKeys("x{Enter}");
  f.Run(1, 1, "  ");
  EXPECT_EQ(f.editor->EditResult, 0);
  EXPECT_EQ(f.editor->EditText, "x ");
}

class RecordingServices : public FieldServices {
 public:
  std::vector<unsigned char> macro_keys;
  int recordings = 0;
  bool ExpandMacro(FieldEditor& editor, unsigned char s) override {
    macro_keys.push_back(s);
    if (s == platform::scan::AltLetter('Q')) {
      for (char c : std::string("Smith")) editor.OverwriteAtCursor(static_cast<unsigned char>(c));
      return true;
    }
    return false;
  }
  void RecordMacro(FieldEditor&) override { ++recordings; }
};

TEST(FieldEditor, HandsUntakenKeysToTheMacroService) {
  Fixture f;
  RecordingServices services;
  FieldEditor editor(f.machine.screen, f.machine.keyboard, f.machine.mouse, f.options, f.cursor,
                     services, false);
  f.machine.keyboard.PushKeys("{Alt+Q}{AltF10}{Left}{F2}{Enter}");
  editor.Edit(1, 1, "      ");
  EXPECT_EQ(editor.EditText, "Smith ");
  EXPECT_EQ(services.recordings, 1);
  // Alt+Q, then F2; the Left arrow that moved the cursor is not a macro key.
  EXPECT_EQ(services.macro_keys, (std::vector<unsigned char>{16, platform::scan::kF2}));
}

}  // namespace
}  // namespace zt
