// Choosing the person by name at the chart request's person prompt, through the whole program
// over the test machine: the search, the chooser on the bottom rows, and the chart drawn for
// the person accepted.
#include <gtest/gtest.h>

#include <string>

#include "database/record_writer.h"
#include "gedcom/import.h"
#include "platform/testing/test_platform.h"
#include "setup/setup.h"
#include "shell/program.h"
#include "support/fixtures.h"

namespace zt {
namespace {

using testing_support::LanguageFile;
using testing_support::ShellWords;
using testing_support::StandardOptions;
using testing_support::WriteWorkingFolder;

// Marie (4) is the daughter of Pierre (2) and Claire (3); Anna (1) is no kin of hers.
void WriteFamily(platform::TestPlatform& m) {
  WriteWorkingFolder(m, StandardOptions());
  auto words = ShellWords();
  words[8] = "More: Up/Down next, F10 takes";
  words[9] = "Nobody by that name";
  words[10] = "Only one: F10 takes";
  words[23] = "Born";
  words[24] = "Died";
  m.WriteFile("LANGUAGE.ZTG", LanguageFile(160, words));
  database::RecordWriter writer(*m.records, "");
  ASSERT_EQ(writer.Open(), 0);
  const database::PersonFields persons[] = {
      {.code = 1, .name = "Anna Dubois", .birthDate = "1890", .deathDate = "1960"},
      {.code = 2, .name = "Pierre Dubois", .birthDate = "1860", .deathDate = "1930"},
      {.code = 3, .name = "Claire Martin", .birthDate = "1865", .deathDate = "1940"},
      {.code = 4,
       .name = "Marie Dubois",
       .birthDate = "1895",
       .deathDate = "1970",
       .parentsMarriage = 1},
      {.code = 5, .name = "Jan van der Berg", .birthDate = "1900"},
  };
  for (const auto& p : persons) ASSERT_EQ(writer.AddPerson(p), 0);
  ASSERT_EQ(writer.AddMarriage({.code = 1, .husbandCode = 2, .wifeCode = 3}), 0);
  ASSERT_EQ(writer.Close(), 0);
}

std::string Text(platform::TestPlatform& m, int row, int col, std::size_t n) {
  return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1), n);
}

TEST(PersonSearchE2e, ASurnameInLowerCaseLeadsToTheChartOfThePersonAccepted) {
  platform::TestPlatform m;
  WriteFamily(m);
  m.keyboard.PushKeys("? dubois{Enter}");
  m.keyboard.PushCheck([&] {
    EXPECT_EQ(Text(m, 22, 1, 14), " 1 Anna Dubois") << m.screen.Snapshot();
    EXPECT_EQ(Text(m, 22, 49, 9), "Born 1890");
    EXPECT_EQ(Text(m, 24, 1, 29), "More: Up/Down next, F10 takes");
  });
  m.keyboard.PushKeys("{Down}");
  m.keyboard.PushCheck([&] { EXPECT_EQ(Text(m, 22, 1, 15), " 4 Marie Dubois"); });
  m.keyboard.PushKeys("{F10}");
  m.keyboard.PushCheck([&] {
    EXPECT_EQ(Text(m, 7, 3, 20), "1=name in left colum") << m.screen.Snapshot();
    EXPECT_EQ(m.screen.RowText(22), std::string(80, ' '));
    EXPECT_EQ(m.screen.RowText(24), std::string(80, ' '));
  });
  m.keyboard.PushKeys("{Enter}{Enter}{Enter}{Enter}N{Enter}");
  m.keyboard.PushCheck([&] {
    const std::string chart = m.screen.Snapshot();
    EXPECT_NE(chart.find("Marie Dubois"), std::string::npos) << chart;
    EXPECT_NE(chart.find("Pierre Dubois"), std::string::npos) << chart;
    EXPECT_NE(chart.find("Claire Martin"), std::string::npos) << chart;
    EXPECT_EQ(chart.find("Anna Dubois"), std::string::npos) << chart;
  });
  m.keyboard.PushKeys("{Esc}");
  m.keyboard.PushCheck(
      [&] { EXPECT_EQ(Text(m, 2, 1, 20), "Press enter to run Z") << m.screen.Snapshot(); });
  m.keyboard.PushKeys("S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(m.keyboard.Exhausted());
}

TEST(PersonSearchE2e, GivingUpOrFindingNobodyComesBackToThePersonPrompt) {
  struct Case {
    const char* typed;
    const char* at_chooser;
    int wait;  // seconds waited on the way back
  };
  const Case cases[] = {
      {"? dubois{Enter}", "{Esc}", 0},  // EscapeQuits is 1 in the standard options
      {"? dubois{Enter}", "{Down}{F7}", 0},
      {"? nobody{Enter}", "", 3},
      {"mary dubois{Enter}", "", 3},
  };
  for (const Case& c : cases) {
    platform::TestPlatform m;
    WriteFamily(m);
    m.keyboard.PushKeys(c.typed);
    m.keyboard.PushKeys(c.at_chooser);
    m.keyboard.PushCheck([&] {
      EXPECT_EQ(Text(m, 5, 2, 17), "Show ancestors of") << c.typed << m.screen.Snapshot();
      EXPECT_EQ(Text(m, 5, 26, 40), std::string(40, ' ')) << c.typed;
      EXPECT_EQ(m.screen.Row(), 5);
      EXPECT_EQ(m.screen.Col(), 26);
      EXPECT_EQ(m.screen.RowText(22), std::string(80, ' ')) << c.typed;
      EXPECT_EQ(m.screen.RowText(24), std::string(80, ' ')) << c.typed;
      EXPECT_EQ(m.clock.waits, c.wait ? std::vector<int>{c.wait} : std::vector<int>{});
    });
    // Then a number: the same prompt takes it as before.
    m.keyboard.PushKeys("4{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}{Esc}S{Enter}");
    Program program(m.platform());
    EXPECT_EQ(program.Run(), 0) << c.typed;
    EXPECT_TRUE(m.keyboard.Exhausted()) << c.typed;
  }
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// A working folder with the shipped word table and the database imported from a GEDCOM file.
void ImportInto(platform::TestPlatform& m, const std::string& gedcom_path) {
  WriteWorkingFolder(m, StandardOptions());
  m.WriteFile("LANGUAGE.ZTG", setup::LanguageFileBytes());
  gedcom::ImportRequest request;
  request.gedcom_path = gedcom_path;
  request.data_dir = m.dir().string();
  request.replace = true;
  const gedcom::ImportResult imported = gedcom::ImportGedcom(request);
  ASSERT_EQ(imported.status, gedcom::ImportStatus::kOk) << imported.message;
}

// The demo family as the importer writes it, with the shipped word table.
TEST(PersonSearchE2e, TheImportedDemoFamilyByReference) {
  platform::TestPlatform m;
  ImportInto(m, std::string(ZT_DATA_DIR) + "/demo-family.ged");

  m.keyboard.PushKeys("/vdb-016{Enter}");  // the reference in lower case
  m.keyboard.PushCheck([&] {
    EXPECT_NE(Text(m, 22, 1, 48).find("Jane Smith"), std::string::npos) << m.screen.Snapshot();
    EXPECT_EQ(Text(m, 24, 1, 16), "The only match. ");
  });
  m.keyboard.PushKeys("{F10}{Enter}{Enter}{Enter}{Enter}N{Enter}");
  m.keyboard.PushCheck([&] {
    EXPECT_NE(m.screen.Snapshot().find("Jane Smith"), std::string::npos) << m.screen.Snapshot();
  });
  m.keyboard.PushKeys("{Esc}S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(m.keyboard.Exhausted());
}

// A surname in Cyrillic, transliterated by the import, is found as a reader types it.
TEST(PersonSearchE2e, ATransliteratedSurnameIsFoundInLatinLetters) {
  platform::TestPlatform m;
  m.WriteFile("in.ged",
              "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Boris /Петров/\n1 BIRT\n2 DATE 1901\n"
              "0 @I2@ INDI\n1 NAME Анна /Иванова/\n1 BIRT\n2 DATE 1902\n0 TRLR\n");
  ImportInto(m, (m.dir() / "in.ged").string());

  m.keyboard.PushKeys("? ivanova{Enter}");
  m.keyboard.PushCheck([&] {
    EXPECT_NE(Text(m, 22, 1, 48).find("2 Anna Ivanova"), std::string::npos) << m.screen.Snapshot();
    EXPECT_EQ(Text(m, 24, 1, 16), "The only match. ");
  });
  m.keyboard.PushKeys("{Esc}{Esc}S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0);
  EXPECT_TRUE(m.keyboard.Exhausted());
}

}  // namespace
}  // namespace zt
