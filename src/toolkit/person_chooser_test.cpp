// The person chooser on the bottom rows: what a match shows, the prompts, and which keys
// step on, accept or give up, over a small person file and a scripted keyboard.
#include "toolkit/person_chooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "database/person_search.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "platform/posix_dos.h"
#include "platform/record_manager/engine.h"
#include "platform/testing/test_platform.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt {
namespace {

constexpr const char* kMore = "Up/Down next, F10 takes";  // word 8
constexpr const char* kNobody = "Nobody by that name";    // word 9
constexpr const char* kOnly = "The only one: F10 takes";  // word 10

WordTable Words() {
  std::vector<std::string> w(70, "w");
  w[7] = kMore;
  w[8] = kNobody;
  w[9] = kOnly;
  w[22] = "Born";
  w[23] = "Died";
  return WordTable(std::move(w));
}

const std::vector<database::PersonFields> kPersons = {
    {.code = 1, .name = "Anna Dubois", .birthDate = "12 MAR 1850", .deathDate = "1900"},
    {.code = 2, .name = "Marie Dubois", .secondDate = "1851", .deathDate = "1920"},
    {.code = 3, .name = "Paul Dubois", .deathDate = "ABT 1899"},
    {.code = 4, .name = "Luc Dubois"},
    {.code = 5, .name = "Jane Smith", .birthDate = "1860"},
};

// Keeps row 22 as it stands at each wait.
class RowClock final : public platform::Clock {
 public:
  explicit RowClock(const platform::Screen& screen) : screen_(screen) {}
  std::vector<std::string> rows;
  std::string Date() override { return "06-15-2026"; }
  void Wait(int seconds) override {
    rows.push_back(std::to_string(seconds) + ":" + screen_.RowText(22));
  }

 private:
  const platform::Screen& screen_;
};

struct Chooser {
  platform::TestPlatform m;
  RowClock clock{m.screen};
  Options options;
  CursorShapes cursor;
  FieldServices services;
  FieldEditor editor{m.screen, m.keyboard, m.mouse, options, cursor, services, false};
  WordTable words = Words();
  database::Database db{{m.screen, m.keyboard, clock, *m.dos, *m.records}, words};
  database::PersonSearch search{m.screen, clock, db, database::NameKeyRule{}};
  PersonChooser chooser{m.screen, clock, options, editor, words, db, search};

  Chooser() {
    options.SecondDateLabel = " Baptized  ";
    database::RecordWriter writer(*m.records, "");
    EXPECT_EQ(writer.Open(), 0);
    for (const auto& p : kPersons) EXPECT_EQ(writer.AddPerson(p), 0);
    EXPECT_EQ(writer.Close(), 0);
    db.OpenDatabase();
    m.screen.Clear();
  }
  std::string Text(int row, int col, std::size_t n) const {
    return m.screen.RowText(row).substr(static_cast<std::size_t>(col - 1), n);
  }
  std::int32_t Choose(const std::string& typed) {
    const std::int32_t code = chooser.ChoosePersonByName(typed);
    EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
    return code;
  }
};

std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST(ChoosePersonByName, ShowsEachMatchAndAcceptsTheOneShown) {
  Chooser c;
  // Name-key order: DUBOIANNA, DUBOILUC, DUBOIMARIE, DUBOIPAUL.
  c.m.keyboard.PushCheck([&] {
    EXPECT_EQ(c.Text(22, 1, 48), Padded(" 1 Anna Dubois", 48));
    EXPECT_EQ(c.Text(22, 49, 32), Padded("Born 12 MAR 1850", 32));
    EXPECT_EQ(c.Text(24, 1, 23), kMore);
    EXPECT_EQ(c.m.screen.Row(), 24);
    EXPECT_EQ(c.m.screen.Col(), 78);
  });
  c.m.keyboard.PushKeys("{Down}");
  c.m.keyboard.PushCheck([&] {
    // No date at all: the 30 blanks after the name wipe the date of the match before.
    EXPECT_EQ(c.Text(22, 1, 80), Padded(" 4 Luc Dubois", 80));
    EXPECT_EQ(c.Text(24, 1, 23), kMore);
  });
  c.m.keyboard.PushKeys("{Tab}");
  c.m.keyboard.PushCheck([&] {
    // The second date, under the options' label without its blanks.
    EXPECT_EQ(c.Text(22, 1, 80), Padded(" 2 Marie Dubois", 48) + Padded("Baptized 1851", 32));
  });
  c.m.keyboard.PushKeys("{Up}");
  c.m.keyboard.PushCheck([&] {
    EXPECT_EQ(c.Text(22, 1, 80), Padded(" 3 Paul Dubois", 48) + Padded("Died ABT 1899", 32));
    EXPECT_EQ(c.Text(24, 1, 23), kOnly);
    c.m.screen.PrintAt(23, 1, "row 23 stays");
  });
  c.m.keyboard.PushKeys("{F10}");
  EXPECT_EQ(c.Choose("? dubois"), 3);
  EXPECT_EQ(c.m.screen.RowText(22), std::string(80, ' '));
  EXPECT_EQ(c.Text(23, 1, 12), "row 23 stays");
  EXPECT_EQ(c.m.screen.RowText(24), std::string(80, ' '));
}

TEST(ChoosePersonByName, KeysAtTheOnlyMatch) {
  struct Case {
    const char* keys;
    int escape_quits;
    std::int32_t want;
  };
  const Case cases[] = {
      {"{F10}", 1, 5},
      {"{F1}", 1, 5},                  // F1 is the help key as well when HelpKeyF10 is 0
      {"{Enter}x{Enter}{F10}", 1, 5},  // Enter never accepts
      {"{Down}{Up}{F10}", 1, 5},       // no further match: the only one stays
      {"{Esc}", 1, 0},
      {"{F7}", 1, 0},
      {"{Esc}{F7}", 0, 0},  // Esc only clears the field when it does not quit
  };
  for (const Case& k : cases) {
    Chooser c;
    c.options.EscapeQuits = k.escape_quits;
    c.m.keyboard.PushCheck([&] {
      EXPECT_EQ(c.Text(22, 1, 80), Padded(" 5 Jane Smith", 48) + Padded("Born 1860", 32));
      EXPECT_EQ(c.Text(24, 1, 23), kOnly);
      c.m.screen.PrintAt(24, 1, "xxxxxxxxxx");  // to see the prompt written again
    });
    c.m.keyboard.PushKeys(k.keys);
    EXPECT_EQ(c.Choose("jane smith"), k.want) << k.keys;
    EXPECT_EQ(c.search.FOUNDCODE, k.want) << k.keys;
    EXPECT_EQ(c.m.screen.RowText(24), std::string(80, ' ')) << k.keys;
  }
  // Up or Down at the only match write its prompt again; Enter does not.
  for (const char* keys : {"{Up}", "{Enter}"}) {
    Chooser c;
    c.m.keyboard.PushCheck([&] { c.m.screen.PrintAt(24, 1, "xxxxxxxxxx"); });
    c.m.keyboard.PushKeys(keys);
    c.m.keyboard.PushCheck([&, keys] {
      EXPECT_EQ(c.Text(24, 1, 10), std::string(keys) == "{Up}" ? "The only o" : "xxxxxxxxxx");
    });
    c.m.keyboard.PushKeys("{F7}");
    EXPECT_EQ(c.Choose("jane smith"), 0);
  }
}

TEST(ChoosePersonByName, NobodyFoundSaysSoForThreeSeconds) {
  Chooser c;
  c.m.screen.PrintAt(23, 1, "row 23 is cleared first");
  c.m.screen.PrintAt(24, 1, std::string(79, '-'));
  EXPECT_EQ(c.Choose("? nobody"), 0);
  EXPECT_EQ(c.clock.rows, std::vector<std::string>{"3:" + Padded(kNobody, 80)});
  EXPECT_EQ(c.m.screen.RowText(22), std::string(80, ' '));
  EXPECT_EQ(c.m.screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(c.m.screen.RowText(24), std::string(78, ' ') + "- ");  // 78 blanks
}

TEST(ChoosePersonByName, GivingUpAfterSteppingReturnsNobody) {
  Chooser c;
  c.m.keyboard.PushKeys("{Down}{Esc}");
  EXPECT_EQ(c.Choose("? dubois"), 0);
  EXPECT_EQ(c.search.FOUNDCODE, 0);
}

}  // namespace
}  // namespace zt
