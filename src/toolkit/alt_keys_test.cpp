// Alt-key macros through the real field editor with a scripted keyboard: the file, the keys,
// typing a macro into a field and recording one from it.
#include "toolkit/alt_keys.h"

#include <gtest/gtest.h>

#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"

namespace zt {
namespace {

const std::string kEmptyRecord = "<" + std::string(77, ' ') + "*\r\n";

std::string AllEmpty() {
  std::string all;
  for (int i = 0; i < kAltKeyCount; ++i) all += kEmptyRecord;
  return all;
}

std::string Record(const std::string& file, int r) {
  return file.substr(static_cast<std::size_t>((r - 1) * kAltKeyRecordLength), kAltKeyRecordLength);
}

struct Fixture {
  platform::TestPlatform machine;
  platform::testing::FaultyDos dos{machine.platform().dos};
  Options options;
  CursorShapes cursor;
  Painter painter{machine.screen};
  FieldToolkit toolkit{dos, machine.screen, machine.keyboard, painter};
  FieldEditor editor{machine.screen, machine.keyboard, machine.mouse, options,
                     cursor,         toolkit,          false};

  Fixture() { machine.screen.Clear(); }
  void Load() { toolkit.Macros.LoadAltKeys(); }
  std::string File() const { return machine.ReadFile(kAltKeysFile); }
  // Edits a field at row 5, column 10 with the keys given.
  std::string Edit(const std::string& text, const std::string& keys) {
    machine.keyboard.PushKeys(keys);
    editor.Edit(5, 10, text);
    EXPECT_TRUE(machine.keyboard.Exhausted());
    return editor.EditText;
  }
};

TEST(AltKeyRecord, DigitsFillTheGapsBetweenTheLetterRows) {
  struct Case {
    int scan, record;
  };
  for (Case c :
       {Case{15, 0},   Case{16, 1},   Case{25, 10},  Case{26, 11},  Case{29, 14},  Case{30, 15},
        Case{38, 23},  Case{39, 24},  Case{43, 28},  Case{44, 29},  Case{50, 35},  Case{53, 38},
        Case{54, 0},   Case{113, 0},  Case{119, 0},  Case{120, 11}, Case{123, 14}, Case{124, 24},
        Case{128, 28}, Case{129, 36}, Case{131, 38}, Case{132, 0},  Case{0, 0},    Case{255, 0}}) {
    EXPECT_EQ(AltKeyRecord(static_cast<unsigned char>(c.scan)), c.record) << "scan " << c.scan;
  }
}

TEST(AltKeys, FirstRunCreatesThirtyEightEmptyMacros) {
  Fixture f;
  ASSERT_FALSE(f.machine.Exists(kAltKeysFile));
  f.Load();
  EXPECT_EQ(f.File(), AllEmpty());
  EXPECT_EQ(f.File().size(), 3078u);
  // Every macro key does nothing, quietly.
  EXPECT_EQ(f.Edit("abcdef", "{Alt+Q}{Alt+1}{Alt+M}{Alt+=}{Enter}"), "abcdef");
  EXPECT_EQ(f.editor.EditCol, 10);
  EXPECT_EQ(f.machine.screen.Beeps(), 0);
}

TEST(AltKeys, OnlyAFileShorterThanThirtyEightRecordsIsRebuilt) {
  std::string smith = "Smith<" + std::string(72, ' ') + "*\r\n";
  std::string full = smith + AllEmpty().substr(kAltKeyRecordLength);
  struct Case {
    std::string bytes;
    std::string want_file;
    std::string want_first;
  };
  for (const Case& c : {
           Case{full.substr(0, 3077), AllEmpty(), std::string(kEmptyRecord, 0, 78)},
           Case{full, full, smith.substr(0, 78)},
           Case{full + "extra", full + "extra", smith.substr(0, 78)},
       }) {
    Fixture f;
    f.machine.WriteFile(kAltKeysFile, c.bytes);
    f.Load();
    EXPECT_EQ(f.File(), c.want_file) << c.bytes.size() << " bytes";
    EXPECT_EQ(f.toolkit.Macros.AltKeyText[0], c.want_first) << c.bytes.size() << " bytes";
  }
}

TEST(AltKeys, MacrosLiveInTheDataFolder) {
  Fixture f;
  std::filesystem::create_directory(f.machine.dir() / "DATA");
  f.toolkit.Macros.DataPath = "DATA\\";
  f.Load();
  EXPECT_TRUE(f.machine.Exists("DATA/ALTKEYS.DT5"));
  EXPECT_FALSE(f.machine.Exists(kAltKeysFile));
  // A data folder that is not there leaves the macros empty and the fields working.
  f.toolkit.Macros.DataPath = "MISSING\\";
  f.Load();
  EXPECT_EQ(f.Edit("ab", "{Alt+Q}{Enter}"), "ab");
}

TEST(AltKeys, RecordingKeepsBlanksUpToTheCursor) {
  Fixture f;
  f.Load();
  const std::string field = "Jones     ";
  // Cursor two places after the name: the name and one blank.
  f.machine.keyboard.PushKeys("{End}{Right}{AltF10}");
  f.machine.keyboard.PushCheck([&] {
    // The field blinks while it waits for the Alt key.
    for (int col = 10; col < 20; ++col) EXPECT_TRUE(f.machine.screen.At(5, col).attr & 0x80);
  });
  f.machine.keyboard.PushKeys("{Alt+Q}");
  f.machine.keyboard.PushCheck([&] {
    for (int col = 10; col < 20; ++col) EXPECT_FALSE(f.machine.screen.At(5, col).attr & 0x80);
  });
  f.machine.keyboard.PushKeys("{Enter}");
  f.editor.Edit(5, 10, field);
  EXPECT_EQ(f.editor.EditText, field);
  EXPECT_EQ(f.toolkit.Macros.AltKeyText[0], "Jones <" + std::string(71, ' '));
  EXPECT_EQ(Record(f.File(), 1), "Jones <" + std::string(71, ' ') + "*\r\n");
  EXPECT_EQ(Record(f.File(), 2), kEmptyRecord);

  // Cursor at the first position: just the name.
  f.Edit(field, "{AltF10}{Alt+W}{Enter}");
  EXPECT_EQ(Record(f.File(), 2), "Jones<" + std::string(72, ' ') + "*\r\n");

  // Typing them: the blank is typed too; the end mark stops the text.
  EXPECT_EQ(f.Edit("xxxxxxxxxxxx", "{Alt+Q}{Enter}"), "Jones xxxxxx");
  EXPECT_EQ(f.Edit("xxxxxxxxxxxx", "{Alt+W}{Enter}"), "Jonesxxxxxxx");
  // Always overwriting, even in insert mode, from the cursor on.
  EXPECT_EQ(f.Edit("abcdefghijkl", "{Right}{Ins}{Alt+W}{Enter}"), "aJonesghijkl");
  EXPECT_EQ(f.editor.EditCol, 16);
  EXPECT_EQ(f.machine.screen.RowText(5).substr(9, 12), "aJonesghijkl");
  EXPECT_EQ(f.machine.screen.Beeps(), 0);

  // The file is written at once: a new run reads the same macros.
  Fixture again;
  again.machine.WriteFile(kAltKeysFile, f.File());
  again.Load();
  EXPECT_EQ(again.toolkit.Macros.AltKeyText, f.toolkit.Macros.AltKeyText);
}

TEST(AltKeys, DigitKeyAndItsRowCodeTypeRecordEleven) {
  Fixture f;
  f.Load();
  const std::string uber =
      "\x81"
      "ber";  // CP437 u with diaeresis
  f.Edit(uber + "     ", "{AltF10}{Alt+1}{Enter}");
  EXPECT_EQ(Record(f.File(), 11).substr(0, 5), uber + "<");
  f.machine.keyboard.PushExt(26);  // Alt+[ on keyboards that report it
  f.machine.keyboard.PushKeys("{Alt+1}{Enter}");
  f.editor.Edit(5, 10, std::string(10, '.'));
  EXPECT_EQ(f.editor.EditText, uber + uber + "..");
}

TEST(AltKeys, ExpansionStopsWithABeepAtTheEndOfTheField) {
  Fixture f;
  f.Load();
  f.Edit("ABCDEFGHIJ", "{AltF10}{Alt+P}{Enter}");
  // Four places left: four letters typed, then a beep.
  EXPECT_EQ(f.Edit("xxxxxxxxxx", "{Right}{Right}{Right}{Right}{Right}{Right}{Alt+P}{Enter}"),
            "xxxxxxABCD");
  EXPECT_EQ(f.machine.screen.Beeps(), 1);
  EXPECT_EQ(f.editor.EditCol, 20);
}

TEST(AltKeys, FullLengthFieldLosesItsEndMark) {
  Fixture f;
  f.Load();
  std::string text(77, 'a');
  text += 'z';
  f.machine.keyboard.PushKeys("{End}{AltF10}{Alt+Z}{Enter}");
  f.editor.Edit(5, 1, text);
  EXPECT_EQ(Record(f.File(), 29), text + "*\r\n");
  // Typed back, it ends at its last letter.
  f.machine.keyboard.PushKeys("{Alt+Z}{Enter}");
  f.editor.Edit(6, 1, std::string(80, '.'));
  EXPECT_EQ(f.editor.EditText, text + "..");
  EXPECT_EQ(f.machine.screen.Beeps(), 0);
}

TEST(AltKeys, RecordingRefusesAKeyThatHoldsNoMacro) {
  Fixture f;
  f.Load();
  // The refused key is used up: it neither types nor ends the field.
  EXPECT_EQ(f.Edit("Smith", "{AltF10}x{AltF10}{F5}{AltF10}{Enter}{Enter}"), "Smith");
  EXPECT_EQ(f.editor.EditResult, edit_result::kEnter);
  EXPECT_EQ(f.machine.screen.Beeps(), 3);
  EXPECT_EQ(f.File(), AllEmpty());
}

TEST(AltKeys, AMacroThatCannotBeWrittenIsNotKept) {
  Fixture f;
  f.Load();
  f.dos.write_budget = 0;
  EXPECT_EQ(f.Edit("Smith", "{AltF10}{Alt+Q}{Enter}"), "Smith");
  EXPECT_EQ(f.machine.screen.Beeps(), 1);
  EXPECT_EQ(f.toolkit.Macros.AltKeyText[0], std::string(kEmptyRecord, 0, 78));
  EXPECT_EQ(f.File(), AllEmpty());
}

}  // namespace
}  // namespace zt
