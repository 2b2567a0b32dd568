// Opening with the offer to create, closing, stopping, and the three lookups, over a folder
// of real files and a scripted keyboard.
#include "database/database.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/record_manager/engine.h"
#include "platform/testing/temp_folder_dos.h"
#include "platform/text.h"

namespace zt::database {
namespace {

namespace st = platform::record_status;

// Hands out keys queued beforehand by the test. Each Poll takes one from the front, so answers
// have to be typed in the order the questions come.
class ScriptKeyboard final : public platform::Keyboard {
 public:
  std::deque<platform::Key> keys;
  // Ends each answer with key 13, so Type("y") queues two keys. The cast to unsigned char keeps
  // characters above 127 from becoming negative codes.
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(platform::Key::Char(static_cast<unsigned char>(c)));
    keys.push_back(platform::Key::Char(13));
  }
  std::optional<platform::Key> Poll() override {
    // Reporting "no key" here could leave a waiting caller polling forever, because Idle lets no
    // time pass. The throw makes an unexpected question fail the test at once.
    if (keys.empty()) throw std::runtime_error("key script used up");
    auto k = keys.front();
    keys.pop_front();
    return k;
  }
  void Idle(int) override {}
};

// Records each wait and the screen as it stands then.
class RecordClock final : public platform::Clock {
 public:
  explicit RecordClock(const platform::Screen& screen) : screen_(screen) {}
  std::vector<int> waits;
  std::vector<std::string> screens;
  std::string Date() override { return "06-15-2026"; }
  // Returns at once, so tests don't really wait. Both lists grow together: screens[i] is what the
  // user saw when waits[i] began.
  void Wait(int seconds) override {
    waits.push_back(seconds);
    screens.push_back(screen_.Snapshot());
  }

 private:
  const platform::Screen& screen_;
};

// Words count from 1 and the vector from 0, so w[35] is Word(36) and w[62] is word 63, the
// accepting answer. The fillers "w1" to "w70" make a wrongly chosen word recognisable on the
// screen.
WordTable Words() {
  std::vector<std::string> w(70);
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = "w" + std::to_string(i + 1);
  w[33] = "Creating ";
  w[34] = "Record manager failed on create";
  // The three trailing blanks are deliberate: the creation test checks that opening cuts them to
  // one.
  w[35] = "Opening   ";
  w[36] = "Record manager is not loaded";
  w[37] = "No database in ";
  w[38] = "Create a new one?";
  w[39] = "Program ends.";
  w[56] = "No database.";
  w[62] = "Y";
  return WordTable(std::move(w));
}

const char* const kFiles[] = {"ZTPERSON.DT5", "ZTMARR.DT5", "ZTLOCATE.DT5", "ZTSOURCE.DT5",
                              "ZTMAIL.DT5"};

class DatabaseTest : public ::testing::Test {
 protected:
  // A database written through the typed writer.
  void Family() {
    // A failed ASSERT leaves only this helper, not the test that called it, so look at the first
    // failure reported.
    RecordWriter w(engine_, "");
    ASSERT_EQ(w.Open(), 0);
    ASSERT_EQ(
        w.AddPerson(
            {.code = 1, .name = "John [Smith]", .birthDate = "1 JAN 1900", .parentsMarriage = 7}),
        0);
    // Code 256 is the highest but not the last one added, so a GETLAST that followed insertion
    // order would give 12 instead.
    ASSERT_EQ(w.AddPerson({.code = 256, .name = "Mary Jones", .deathDate = "1950"}), 0);
    ASSERT_EQ(w.AddPerson({.code = 12, .name = "Ann Smith", .reference = "12"}), 0);
    // Marriage 7 ties the records together: person 1 names it as the parents' marriage, and its
    // partners are persons 12 and 256.
    ASSERT_EQ(w.AddMarriage({.code = 7, .husbandCode = 12, .wifeCode = 256}), 0);
    ASSERT_EQ(w.AddLocation({.code = 1, .placeName = "Oslo"}), 0);
    ASSERT_EQ(w.AddSource({.code = 1, .sourceText = "Parish book"}), 0);
    ASSERT_EQ(w.AddMail({.code = 1, .mailKey = "SMITH", .addressLines = {"Main St 1"}}), 0);
    ASSERT_EQ(w.Close(), 0);
  }

  // Declaration order matters: members are built from top to bottom and destroyed in reverse. The
  // engine needs dos_, the clock needs screen_, and db_ needs them all, so db_ stays last.
  platform::testing::TempFolderDos dos_;
  platform::RecordEngine engine_{dos_};
  platform::Screen screen_;
  ScriptKeyboard keyboard_;
  RecordClock clock_{screen_};
  WordTable words_ = Words();
  Database db_{{screen_, keyboard_, clock_, dos_, engine_}, words_};
};

TEST_F(DatabaseTest, EmptyFolderCreatesOnAnyCaseOfWord63AndGoesOn) {
  keyboard_.Type("y");
  db_.OpenDatabase();
  EXPECT_EQ(db_.STAT, 0);
  for (const char* f : kFiles) EXPECT_TRUE(std::filesystem::exists(dos_.Path(f))) << f;
  EXPECT_TRUE(std::filesystem::exists(dos_.Path("ZTAUDIT.TXT")));
  EXPECT_EQ(dos_.ReadFile("ZTAUDIT.TXT"), "");
  ASSERT_NE(db_.AuditFile, nullptr);
  EXPECT_EQ(words_.Word(36), "Opening ");  // trailing blanks cut to one, in the table itself
  // The dialogue starts from row 25, where the cursor stands, and scrolls up above it; the
  // last file opened is shown over the longer name before it.
  EXPECT_NE(screen_.Snapshot().find("Create a new one? y\n\nCreating ZTPERSON.DT5\nCreating "
                                    "ZTMARR.DT5\nCreating ZTLOCATE.DT5\nCreating ZTSOURCE.DT5\n"
                                    "Creating ZTMAIL.DT5\n"),
            std::string::npos)
      << screen_.Snapshot();
  // "Opening ZTSOURCE.DT5" has 20 characters. "Opening ZTMAIL.DT5" and one blank cover 19 of them,
  // which leaves the final "5" of the longer name standing.
  EXPECT_EQ(TrimRight(screen_.RowText(25)).substr(33), "Opening ZTMAIL.DT5 5");
  EXPECT_EQ(screen_.Beeps(), 1);

  db_.ReadLastPerson();
  // An empty person file is a normal state: the code becomes 0 and, as the empty wait list shows,
  // no error pause follows.
  EXPECT_EQ(db_.STAT, st::kEndOfFile);
  EXPECT_EQ(db_.XCODE, 0);
  EXPECT_TRUE(clock_.waits.empty());
  db_.CloseDatabase();
  EXPECT_EQ(db_.STAT, 0);
}

TEST_F(DatabaseTest, DecliningCreationStopsAndEnds) {
  keyboard_.Type("no");
  // ProgramEnd arrives as an exception, so the test can still inspect the screen, the engine and
  // the folder afterwards.
  EXPECT_THROW(db_.OpenDatabase(), platform::ProgramEnd);
  EXPECT_NE(screen_.Snapshot().find("Create a new one? no\n\n\nNo database.\n\nProgram ends."),
            std::string::npos)
      << screen_.Snapshot();
  EXPECT_FALSE(engine_.Loaded());
  for (const char* f : kFiles) EXPECT_FALSE(std::filesystem::exists(dos_.Path(f))) << f;
}

TEST_F(DatabaseTest, OnlyTheMarriageFileKeepsItsRecordsThroughCreation) {
  Family();
  for (const char* f : kFiles) {
    if (std::string(f) != "ZTMARR.DT5") std::filesystem::remove(dos_.Path(f));
  }
  // Taken before opening, so that the comparison shows creation left the existing file's bytes
  // alone, not merely its one record readable.
  const std::string marriages = dos_.ReadFile("ZTMARR.DT5");
  keyboard_.Type("Y");
  db_.OpenDatabase();
  EXPECT_EQ(dos_.ReadFile("ZTMARR.DT5"), marriages);
  EXPECT_EQ(screen_.Snapshot().find("Error during CREATE"), std::string::npos);
  db_.XCODE = 7;
  db_.ReadMarriage();
  EXPECT_EQ(db_.STAT, 0);
  EXPECT_EQ(db_.MarriageRecord.Code(Marriage::wifeCode), 256);
}

TEST_F(DatabaseTest, ChartReadsLeaveEveryFileUnchanged) {
  Family();
  // An existing audit file must be neither emptied nor added to by a session that only reads.
  dos_.WriteFile("ZTAUDIT.TXT", "old entry\r\n");
  std::vector<std::string> before;
  for (const char* f : kFiles) before.push_back(dos_.ReadFile(f));

  db_.OpenDatabase();
  db_.ReadLastPerson();
  EXPECT_EQ(db_.XCODE, 256);
  db_.XCODE = 1;
  db_.ReadPerson();
  EXPECT_EQ(db_.STAT, 0);
  // The name was given as "John [Smith]". The key puts the bracketed surname first, in capitals,
  // and fills ten characters.
  EXPECT_EQ(db_.PersonRecord.Get(Person::nameKey), "SMITHJOHN ");
  EXPECT_EQ(TrimRight(db_.PersonRecord.Get(Person::birthDate)), "1 JAN 1900");
  EXPECT_EQ(db_.PersonRecord.Code(Person::parentsMarriage), 7);
  db_.XCODE = 7;
  db_.ReadMarriage();
  EXPECT_EQ(db_.MarriageRecord.Code(Marriage::husbandCode), 12);
  db_.CloseDatabase();
  // Files are compared only after closing and stopping, so that anything written at shutdown would
  // show up too.
  db_.StopRecordManager();

  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dos_.ReadFile(kFiles[i]), before[i]) << kFiles[i];
  EXPECT_EQ(dos_.ReadFile("ZTAUDIT.TXT"), "old entry\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dos_.dir())) ++entries;
  // Five database files and the audit file make six.
  EXPECT_EQ(entries, 6);  // no journal left behind
  EXPECT_TRUE(screen_.Snapshot().find("STAT") == std::string::npos) << screen_.Snapshot();
}

TEST_F(DatabaseTest, LookupFailuresAndTheirMessages) {
  Family();
  db_.DataPath = "C:\\";
  db_.OpenDatabase();
  db_.XCODE = 1;
  db_.ReadPerson();
  ASSERT_EQ(db_.STAT, 0);

  // Not in the file: no message, code and name blank, the rest of the last person kept.
  screen_.Clear();
  db_.XCODE = 99;
  db_.ReadPerson();
  EXPECT_EQ(db_.STAT, st::kKeyNotFound);
  // Read as raw text because the code is blanked with four spaces, not set to a number.
  EXPECT_EQ(db_.PersonRecord.Get(TextField{1, 4}), "    ");
  EXPECT_EQ(db_.PersonRecord.Get(Person::name), std::string(40, ' '));
  EXPECT_EQ(TrimRight(db_.PersonRecord.Get(Person::birthDate)), "1 JAN 1900");
  EXPECT_EQ(db_.XCODE, 99);
  EXPECT_TRUE(clock_.waits.empty());

  // XCODE is still 99, which no marriage has. Unlike the person lookup, this one reports a missing
  // key and waits 2 seconds.
  db_.ReadMarriage();
  // Every status is told in words beside its number.
  const std::string marriage = "marriage GETEQUAL STAT= 4 (no record has that key) NFCB3= ";
  EXPECT_EQ(screen_.RowText(1).substr(0, marriage.size()), marriage);
  EXPECT_EQ(clock_.waits, std::vector<int>{2});

  db_.CloseDatabase();
  screen_.Clear();
  db_.XCODE = 1;
  db_.ReadPerson();  // the files are closed: status 3
  EXPECT_EQ(db_.STAT, st::kFileNotOpen);
  EXPECT_EQ(TrimRight(screen_.RowText(1)), "GETEQUAL STAT= 3 (the file is not open)");
  EXPECT_EQ(TrimRight(screen_.RowText(2)), "DID NOT FIND 1");
  // The list runs through the whole test: 2 is from the marriage lookup, 4 from this one.
  EXPECT_EQ(clock_.waits, (std::vector<int>{2, 4}));
  db_.ReadLastPerson();
  EXPECT_EQ(TrimRight(screen_.RowText(3)), "PERSON GETLAST STAT= 3 (the file is not open)");
  EXPECT_EQ(db_.XCODE, 0);
  // Closing again must go on past a file that fails, so each gets its own message.
  db_.CloseDatabase();
  EXPECT_NE(screen_.Snapshot().find(
                "close STAT= 3 (the file is not open)\nMARR close STAT= 3 (the file is not "
                "open)\nLOCATE close STAT= 3 (the file is not open)"),
            std::string::npos);
}

TEST_F(DatabaseTest, RecordManagerNotLoaded) {
  engine_.SetLoaded(false);
  // No keys are queued, so the program has to end before it asks anything; a question would throw
  // a different exception.
  EXPECT_THROW(db_.OpenDatabase(), platform::ProgramEnd);
  EXPECT_NE(screen_.Snapshot().find("Record manager is not loaded"), std::string::npos);
  EXPECT_EQ(clock_.waits, std::vector<int>{4});
}

TEST_F(DatabaseTest, DamagedPersonFileIsReportedAndStartUpGoesOn) {
  Family();
  // The file exists but holds no valid database, so this takes the error path, not the offer to
  // create.
  dos_.WriteFile("ZTPERSON.DT5", std::string(3000, 'x'));
  db_.OpenDatabase();
  EXPECT_EQ(clock_.waits, std::vector<int>{8});
  // Printed where the cursor stood: after the file name on row 25, so on the next line.
  EXPECT_NE(clock_.screens[0].find(
                "ERROR opening ZTPERSON.DT5 file.   STAT= 30 (not a database file, or a cut one)"),
            std::string::npos)
      << clock_.screens[0];
  // The marriage file must still have been opened after the person file failed.
  db_.XCODE = 7;
  db_.ReadMarriage();
  EXPECT_EQ(db_.STAT, 0);
}

}  // namespace
}  // namespace zt::database
