// The whole program over the test machine: start-up in its order, every way start-up can end,
// the closing prompt and the way out.
#include <gtest/gtest.h>

#include <functional>

#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "database/record_writer.h"
#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "shell/program.h"
#include "support/fixtures.h"

namespace zt {
namespace {

using testing_support::LanguageFile;
using testing_support::OptionsImage;
using testing_support::ShellWords;
using testing_support::StandardOptions;
using testing_support::WriteWorkingFolder;

std::string Row(platform::TestPlatform& m, int row, int col, std::size_t len) {
  return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1), len);
}

// The text stands at (row, col) of the screen.
#define EXPECT_AT(m, row, col, text) \
  EXPECT_EQ(Row(m, row, col, std::string_view(text).size()), text) << (m).screen.Snapshot()

// The chart request that opens every pass: an empty answer at the person prompt ends it.
void SkipChart(platform::TestPlatform& m) {
  m.keyboard.PushCheck([&m] { EXPECT_AT(m, 2, 32, "Timeline Chart"); });
  m.keyboard.PushKeys("{Enter}");
}

// Runs the program and expects it to end from inside start-up.
platform::ProgramEnd RunForEnd(platform::TestPlatform& m) {
  Program program(m.platform());
  try {
    program.Run();
  } catch (const platform::ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the program did not end; screen:\n" << m.screen.Snapshot();
  return {-1, {}};
}
int RunExpectingEnd(platform::TestPlatform& m) {
  return RunForEnd(m).status;
}

TEST(StartUp, ShowsTheClosingPromptAndStopsOnS) {
  platform::TestPlatform m;
  WriteWorkingFolder(m);
  SkipChart(m);
  m.keyboard.PushCheck([&] {
    EXPECT_AT(m, 2, 1, "Press enter to run ZT.EXE or T for another Timeline or S to stop ");
    EXPECT_AT(m, 22, 53, "Change with F9:");
    EXPECT_AT(m, 23, 50, "     SCREEN                   ");
    EXPECT_AT(m, 24, 51, "Destination shown above");
    EXPECT_EQ(m.screen.At(22, 53).attr, 0x1F);  // highlight on background
    EXPECT_TRUE(m.screen.Cursor().visible);
    EXPECT_EQ(m.screen.Row(), 2);
    EXPECT_EQ(m.screen.Col(), 77);
  });
  m.keyboard.PushKeys("s{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(m.screen.RowText(22), std::string(80, ' '));
  EXPECT_EQ(m.screen.Row(), 5);
  EXPECT_EQ(m.screen.Col(), 1);
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5")[1975], ' ');
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5").size(), 1980u);
  EXPECT_EQ(m.chain.hand_backs, 0);
}

TEST(StartUp, StepsInOrderAndShowsTheDataFolder) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Long(13, "c:\\zt"));
  std::filesystem::create_directory(m.dir() / "zt");
  testing_support::WriteEmptyDatabase(m, "C:\\ZT\\");
  Program program(m.platform());
  program.StartUp();
  // The status texts of steps 5 and 9 stay on row 25 until the first clear.
  EXPECT_AT(m, 25, 2, "Data in:C:\\ZT\\ ");
  EXPECT_AT(m, 25, 34, "Loading Alt keys" + std::string(15, ' '));
  EXPECT_EQ(program.DataPath, "C:\\ZT\\");
  EXPECT_EQ(program.ChartVerb, "Show");
  EXPECT_EQ(program.Settings.OutputDestination, "D");
  EXPECT_EQ(program.MonthNames, "JanFebMarAprMayJunJulAugSepOctNovDec");
  EXPECT_EQ(program.Words.Word(51), "");
  EXPECT_EQ(program.OutputFileName, "15Jun26.TXT          ");
  EXPECT_EQ(program.ColourTable[0], MakeAttribute(15, 1));
  SkipChart(m);
  m.keyboard.PushKeys("S{Enter}");
  EXPECT_EQ(program.MainLoop(), 0);
}

TEST(StartUp, ADataFolderWithBlanksInItsNameIsFound) {
  // The option field is blank-padded: only its trailing blanks end the folder's name. Were it
  // cut at the first blank, the program would offer to create a database in "C:\MY".
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Long(13, "c:\\my family tree"));
  std::filesystem::create_directory(m.dir() / "my family tree");
  testing_support::WriteEmptyDatabase(m, "C:\\MY FAMILY TREE\\");
  Program program(m.platform());
  program.StartUp();  // no creation offer: the key script is empty
  EXPECT_EQ(program.DataPath, "C:\\MY FAMILY TREE\\");
  EXPECT_FALSE(m.Exists("my"));
  EXPECT_FALSE(m.Exists("MY"));
  SkipChart(m);
  m.keyboard.PushKeys("S{Enter}");
  EXPECT_EQ(program.MainLoop(), 0);
}

TEST(StartUp, ASwitchLeftHalfWayIsReadWhereItIsWholeAndNeverMoved) {
  // An import killed after moving two old files aside: the chart program must not open three
  // old files and the new ones' absence. The new set is whole in its folder: it is read there,
  // and the switch is left as it is for a program that writes.
  platform::TestPlatform m;
  WriteWorkingFolder(m);
  const std::filesystem::path built = testing_support::LeaveSwitch(m.dir(), 2).built;
  ASSERT_FALSE(m.Exists("ZTPERSON.DT5"));
  {
    database::FolderLock import_running(m.dir().string(), 0);
    const platform::ProgramEnd end = RunForEnd(m);
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.message.find("an import is moving the database files"), std::string::npos)
        << end.message;
  }
  {
    Program program(m.platform());
    program.StartUp();  // no creation offer: the key script is empty
  }
  EXPECT_FALSE(m.Exists("ZTPERSON.DT5"));
  EXPECT_TRUE(m.Exists(database::kSwitchJournal));
  EXPECT_TRUE(std::filesystem::exists(built / "ZTPERSON.DT5"));

  // Killed once the new files began to come in, and an old file lost: neither set is whole
  // in one folder.
  std::string error;
  ASSERT_EQ(database::RecoverLeftSwitch(m.dir().string(), error), database::SwitchCheck::kFinished);
  std::filesystem::remove(testing_support::LeaveSwitch(m.dir(), 7).backup / "ZTMAIL.DT5");
  const platform::ProgramEnd end = RunForEnd(m);
  EXPECT_EQ(end.status, 1);
  EXPECT_NE(end.message.find("zt-setup " + m.dir().string() + " --recover finishes or undoes it"),
            std::string::npos)
      << end.message;
  EXPECT_TRUE(m.Exists(database::kSwitchJournal));
}

TEST(StartUp, MacrosFromTheDataFolderAndTheChartInEveryField) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Long(13, "c:\\zt"));
  std::filesystem::create_directory(m.dir() / "zt");
  testing_support::WriteEmptyDatabase(m, "C:\\ZT\\");
  m.WriteFile("zt/ALTKEYS.DT5", "short");
  // The chart over the person prompt, in the program's colours; Enter only closes it.
  m.keyboard.PushKeys("{AltF2}");
  m.keyboard.PushCheck([&] {
    EXPECT_EQ(m.ReadFile("zt/ALTKEYS.DT5").size(), 3078u);
    EXPECT_NE(m.screen.Snapshot().find("Hold Alt, type on numberpad"), std::string::npos)
        << m.screen.Snapshot();
  });
  m.keyboard.PushKeys("{Enter}");
  m.keyboard.PushCheck([&] {
    EXPECT_EQ(m.screen.Snapshot().find("Hold Alt"), std::string::npos) << m.screen.Snapshot();
  });
  SkipChart(m);
  // "S" recorded under Alt+S at the closing prompt, then typed with it: the program stops.
  m.keyboard.PushKeys("S{Left}{AltF10}{Alt+S}{Bs}{Del}{Alt+S}{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(m.chain.hand_backs, 0);
  EXPECT_EQ(m.ReadFile("zt/ALTKEYS.DT5").substr(15 * 81, 4), "S<  ");
}

TEST(StartUp, DataPathCompletion) {
  struct {
    const char* setting;
    const char* want;
  } cases[] = {{"c", "C:"},
               {"C:", "C:"},
               {"c:\\zt", "C:\\ZT\\"},
               {"D:\\DATA\\", "D:\\DATA\\"},
               {"", ""},
               {"  ", ""},
               {"data", "DATA\\"},
               {"c:\\zt   ", "C:\\ZT\\"},
               // A folder of two letters is a folder too, not a drive.
               {"db", "DB\\"},
               {"..", "..\\"}};
  for (auto& c : cases) EXPECT_EQ(CompleteDataPath(c.setting), c.want) << c.setting;
}

TEST(StartUp, DefaultDestinationAndFileName) {
  struct {
    const char* stored;
    const char* default_output;
    const char* date;
    const char* want_destination;
    const char* want_file;
  } cases[] = {
      {"   ", "  2", "01-05-2026", "D", "05Jan26.TXT  "},
      {"   ", "  1", "12-31-1999", "P", "31Dec99.TXT  "},
      {" A ", "  2", "00-10-2030", "A", "10***30.TXT  "},
      {"X  ", "  2", "13-10-2030", "X", "10***30.TXT  "},
  };
  for (auto& c : cases) {
    platform::TestPlatform m;
    m.clock.date = c.date;
    WriteWorkingFolder(m, StandardOptions().Short(180, c.stored).Short(51, c.default_output));
    Program program(m.platform());
    program.StartUp();
    EXPECT_EQ(program.Settings.OutputDestination, c.want_destination) << c.stored;
    EXPECT_EQ(program.SavedDestination, c.want_destination);
    EXPECT_EQ(program.OutputFileName, std::string(c.want_file) + std::string(8, ' '));
    EXPECT_EQ(program.ChartVerb, std::string(c.want_destination) == "D" ? "Show" : "Print");
  }
}

TEST(StartUp, MonochromeCursorShapes) {
  struct Mono : platform::ScreenBackend {
    void Show(const std::vector<platform::Cell>&, const platform::CursorState&) override {}
    void Beep() override {}
    bool Monochrome() const override { return true; }
  };
  for (bool mono : {false, true}) {
    platform::TestPlatform m;
    Mono backend;
    if (mono) m.screen.AttachBackend(&backend);
    WriteWorkingFolder(m);
    Program program(m.platform());
    program.StartUp();
    EXPECT_EQ(program.Cursor.OverwriteCursorTop, mono ? 12 : 6);
    EXPECT_EQ(program.Cursor.OverwriteCursorBottom, mono ? 13 : 7);
    EXPECT_EQ(program.Cursor.InsertCursorTop, 0);
    EXPECT_EQ(program.Cursor.InsertCursorBottom, mono ? 13 : 7);
  }
}

// Language file problems end the program, or warn and go on.
TEST(WordTableLoad, MissingTwiceEndsAfterTheDiskettePrompt) {
  platform::TestPlatform m;
  m.keyboard.PushCheck(
      [&] { EXPECT_AT(m, 18, 13, "Insert diskette with LANGUAGE.ZTG file and press Enter "); });
  m.keyboard.PushKeys("x{Enter}");
  EXPECT_EQ(RunExpectingEnd(m), 1);
  EXPECT_AT(m, 18, 1, std::string(78, ' '));
  EXPECT_AT(m, 19, 1, "Can not find LANGUAGE.ZTG  file");
  EXPECT_EQ(m.clock.waits, std::vector<int>{3});
}

TEST(WordTableLoad, FoundAtTheSecondLookGoesOn) {
  platform::TestPlatform m;
  WriteWorkingFolder(m);
  std::filesystem::rename(m.dir() / "LANGUAGE.ZTG", m.dir() / "elsewhere");
  m.keyboard.PushCheck(
      [&] { std::filesystem::rename(m.dir() / "elsewhere", m.dir() / "LANGUAGE.ZTG"); });
  m.keyboard.PushKeys("{Enter}");
  SkipChart(m);
  m.keyboard.PushKeys("S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.Words.Count(), 160);
}

TEST(WordTableLoad, SizeAndCountLimits) {
  std::string words149 = LanguageFile(149, ShellWords());
  ASSERT_GT(words149.size(), 200u);
  {
    platform::TestPlatform m;  // 199 bytes: refused at once
    m.WriteFile("LANGUAGE.ZTG", std::string(197, 'a') + "\r\n");
    EXPECT_EQ(RunExpectingEnd(m), 1);
    EXPECT_NE(m.screen.Snapshot().find("Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE"),
              std::string::npos);
    EXPECT_TRUE(m.clock.waits.empty());
  }
  {
    platform::TestPlatform m;  // 200 bytes of one word: accepted with the warning
    WriteWorkingFolder(m);
    m.WriteFile("LANGUAGE.ZTG", std::string(198, 'a') + "\r\n");
    Program program(m.platform());
    program.StartUp();
    EXPECT_EQ(program.Words.Count(), 1);
    EXPECT_EQ(program.Words.Word(68), "");  // words beyond the file read as empty texts
    EXPECT_EQ(m.clock.waits, std::vector<int>{3});
  }
  {
    platform::TestPlatform m;  // 149 words: the warning on row 16, then a normal run
    WriteWorkingFolder(m);
    m.WriteFile("LANGUAGE.ZTG", words149);
    Program program(m.platform());
    program.StartUp();
    EXPECT_EQ(m.clock.waits, std::vector<int>{3});
    EXPECT_EQ(program.Words.Count(), 149);
    EXPECT_EQ(program.Words.Word(68), "Options file has the wrong size");
  }
}

TEST(WordTableLoad, LastLineWithoutLineEndIsTheSame) {
  std::string with = LanguageFile(160, ShellWords());
  std::string without = with.substr(0, with.size() - 2);
  platform::TestPlatform a, b;
  a.WriteFile("LANGUAGE.ZTG", with);
  b.WriteFile("LANGUAGE.ZTG", without + "  ");  // the last word keeps its trailing blanks
  for (auto* m : {&a, &b}) {
    m->WriteFile("ZTOPTION.DT5", StandardOptions().bytes());
    testing_support::WriteEmptyDatabase(*m);
  }
  Program pa(a.platform()), pb(b.platform());
  pa.StartUp();
  pb.StartUp();
  EXPECT_EQ(pa.Words.Count(), pb.Words.Count());
  EXPECT_EQ(pb.Words.Word(160), "word 160  ");
}

TEST(WordTableLoad, UnusableFilesGetAClearMessage) {
  {
    platform::TestPlatform m;  // a folder of that name
    std::filesystem::create_directory(m.dir() / "LANGUAGE.ZTG");
    EXPECT_EQ(RunExpectingEnd(m), 1);
    EXPECT_NE(m.screen.Snapshot().find("Can not read LANGUAGE.ZTG"), std::string::npos);
  }
  {
    platform::TestPlatform m;  // binary bytes
    std::string junk;
    for (int i = 0; i < 4000; ++i) junk += static_cast<char>((i * 37) & 0xFF);
    m.WriteFile("LANGUAGE.ZTG", junk);
    EXPECT_EQ(RunExpectingEnd(m), 1);
    EXPECT_NE(m.screen.Snapshot().find("Invalid LANGUAGE.ZTG  file"), std::string::npos);
  }
}

TEST(StartUp, EveryEndingKeepsItsLastWordsForTheRestoredTerminal) {
  // main writes these again on standard error once the terminal is given back: the screen
  // that showed them is wiped by then.
  const std::string words = LanguageFile(160, ShellWords());
  struct Case {
    const char* what;
    std::function<void(platform::TestPlatform&)> set_up;
    int status;
    std::string message;
  } cases[] = {
      {"no language file", [](auto& m) { m.keyboard.PushKeys("{Enter}"); }, 1,
       "Can not find LANGUAGE.ZTG  file"},
      {"a short language file",
       [](auto& m) { m.WriteFile("LANGUAGE.ZTG", std::string(150, 'a') + "\r\n"); }, 1,
       "Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE"},
      {"a language file holding NUL bytes",
       [&](auto& m) { m.WriteFile("LANGUAGE.ZTG", std::string(words).insert(50, 3, '\0')); }, 1,
       "Invalid LANGUAGE.ZTG  file - use ZTWORDS.EXE"},
      {"a folder named as the language file",
       [](auto& m) { std::filesystem::create_directory(m.dir() / "LANGUAGE.ZTG"); }, 1,
       "Can not read LANGUAGE.ZTG  file - DOS error 75"},
      {"an options file of the wrong size",
       [&](auto& m) {
         m.WriteFile("LANGUAGE.ZTG", words);
         m.WriteFile("ZTOPTION.DT5", "short");
       },
       1, "Options file has the wrong size"},
      {"the database creation declined",
       [&](auto& m) {
         m.WriteFile("LANGUAGE.ZTG", words);
         m.WriteFile("ZTOPTION.DT5", StandardOptions().bytes());
         m.keyboard.PushKeys("no{Enter}");
       },
       0, "word 57\nword 40"},
  };
  for (const Case& c : cases) {
    platform::TestPlatform m;
    c.set_up(m);
    const platform::ProgramEnd end = RunForEnd(m);
    EXPECT_EQ(end.status, c.status) << c.what;
    EXPECT_EQ(end.message, c.message) << c.what;
  }
}

TEST(OptionsFile, MissingIsAnnouncedThenFailsTheSizeCheck) {
  platform::TestPlatform m;
  m.WriteFile("LANGUAGE.ZTG", LanguageFile(160, ShellWords()));
  m.keyboard.PushCheck([&] { EXPECT_AT(m, 24, 1, "Options file is missing  "); });
  m.keyboard.PushKeys("{Enter}");
  EXPECT_EQ(RunExpectingEnd(m), 1);
  EXPECT_TRUE(m.Exists("ZTOPTION.DT5"));
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5").size(), 0u);
  EXPECT_NE(m.screen.Snapshot().find("Options file has the wrong size"), std::string::npos);
  EXPECT_EQ(m.clock.waits, std::vector<int>{2});
  EXPECT_EQ(m.screen.Beeps(), 1);
}

TEST(OptionsFile, WrongSizeEnds) {
  platform::TestPlatform m;
  m.WriteFile("LANGUAGE.ZTG", LanguageFile(160, ShellWords()));
  m.WriteFile("ZTOPTION.DT5", StandardOptions().bytes() + "x");
  EXPECT_EQ(RunExpectingEnd(m), 1);
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5").size(), 1981u);
  EXPECT_EQ(m.clock.waits, std::vector<int>{2});
}

// The closing prompt: another chart, stepping the destination, stop and hand-back.
TEST(ClosingPrompt, StepsTheDestinationWithF9AndPgDn) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Short(180, " P "));
  SkipChart(m);
  const char* names[] = {"SCREEN", "FILE A", "FILE B", "PRINTER", "SCREEN"};
  for (const char* name : names) {
    m.keyboard.PushKeys("{F9}");
    m.keyboard.PushCheck([&m, name] { EXPECT_AT(m, 23, 55, FitWidth(name, 7)); });
  }
  m.keyboard.PushKeys("{PgDn}{PgDn}{PgDn}s{Enter}");  // back to P: four steps in all
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.Settings.OutputDestination, "P");
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5")[1975], ' ');  // blank after S even when unchanged
}

TEST(ClosingPrompt, AnOtherLetterStepsToPrinter) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Short(180, " X "));
  SkipChart(m);
  m.keyboard.PushKeys("{F9}S{Enter}");
  Program program(m.platform());
  program.Run();
  EXPECT_EQ(program.Settings.OutputDestination, "P");
}

TEST(ClosingPrompt, TRunsAnotherChartInEitherCase) {
  platform::TestPlatform m;
  WriteWorkingFolder(m);
  int prompts = 0;
  auto count = [&] {
    if (Row(m, 2, 1, 14) == "Press enter to") ++prompts;
  };
  for (const char* answer : {"T{Enter}", "t{Enter}", "S{Enter}"}) {
    SkipChart(m);
    m.keyboard.PushCheck(count);
    m.keyboard.PushKeys(answer);
  }
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(prompts, 3);
}

TEST(ClosingPrompt, HandBackWritesTheDestinationOnlyWhenChanged) {
  struct {
    const char* keys;
    char want_byte;
  } cases[] = {{"{Enter}", 'D'},
               {"{F9}{Enter}", 'A'},
               {"x{Enter}", 'D'},
               {"{F7}", 'D'},
               {"{F9}{F9}{Enter}", 'B'}};
  for (auto& c : cases) {
    platform::TestPlatform m;
    WriteWorkingFolder(m, StandardOptions().Short(180, "D  "));
    std::string before = m.ReadFile("ZTOPTION.DT5");
    SkipChart(m);
    m.keyboard.PushKeys(c.keys);
    Program program(m.platform());
    EXPECT_EQ(program.Run(), 0) << c.keys;
    EXPECT_EQ(m.chain.hand_backs, 1) << c.keys;
    std::string after = m.ReadFile("ZTOPTION.DT5");
    EXPECT_EQ(after[1975], c.want_byte) << c.keys;
    before[1975] = c.want_byte;
    EXPECT_EQ(after, before) << "only byte 1976 may change";
    EXPECT_NE(m.screen.Snapshot().find("Back to the main program"), std::string::npos);
  }
}

// A destination the disk will not take is reported with the error that refused it.
TEST(ClosingPrompt, ADestinationTheDiskRefusesIsReportedWithItsError) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Short(180, "D  "));
  const std::string before = m.ReadFile("ZTOPTION.DT5");
  platform::testing::FaultyDos faulty(m.platform().dos);
  platform::Platform machine{m.screen, m.keyboard, m.mouse, m.clock,
                             faulty,   m.printers, m.chain, *m.records};
  SkipChart(m);
  m.keyboard.PushCheck([&faulty] { faulty.write_budget = 0; });  // full from the prompt on
  m.keyboard.PushKeys("{F9}{Enter}");
  Program program(machine);
  EXPECT_EQ(program.Run(), 0);
  EXPECT_NE(m.screen.Snapshot().find("could not be saved - DOS error 61"), std::string::npos)
      << m.screen.Snapshot();
  EXPECT_EQ(m.ReadFile("ZTOPTION.DT5"), before);
}

// A whole session of start-up, two charts (screen and file), lookups and exit changes no byte
// of any database file.
TEST(Session, LeavesEveryDatabaseFileAsItWas) {
  platform::TestPlatform m;
  WriteWorkingFolder(m);
  {
    database::RecordWriter writer(*m.records, "");
    ASSERT_EQ(writer.Open(), 0);
    ASSERT_EQ(writer.AddPerson(
                  {.code = 1, .name = "Ann Berg", .birthDate = "1950", .parentsMarriage = 1}),
              0);
    ASSERT_EQ(
        writer.AddPerson({.code = 2, .name = "Per Berg", .birthDate = "1920", .deathDate = "1990"}),
        0);
    ASSERT_EQ(writer.AddPerson({.code = 3, .name = "Eva Lund", .birthDate = "1925"}), 0);
    ASSERT_EQ(writer.AddMarriage({.code = 1, .husbandCode = 2, .wifeCode = 3}), 0);
    ASSERT_EQ(writer.Close(), 0);
  }
  const char* files[] = {"ZTPERSON.DT5", "ZTMARR.DT5", "ZTLOCATE.DT5", "ZTSOURCE.DT5",
                         "ZTMAIL.DT5"};
  std::vector<std::string> before;
  for (const char* f : files) before.push_back(m.ReadFile(f));

  m.keyboard.PushKeys("1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");  // to the screen
  m.keyboard.PushCheck([&] { EXPECT_NE(m.screen.Snapshot().find("Per Berg"), std::string::npos); });
  m.keyboard.PushKeys("{Esc}{F9}T{Enter}");  // then to file A
  m.keyboard.PushKeys("{Enter}1{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}");  // regular print: codes, margin, width
  m.keyboard.PushKeys("S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  // The chart went to the day's default file name, after the regular print codes.
  EXPECT_NE(m.ReadFile("15Jun26.TXT").find("Per Berg"), std::string::npos);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(m.ReadFile(files[i]), before[i]) << files[i] << " changed";
}

}  // namespace
}  // namespace zt
