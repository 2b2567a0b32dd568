// The person search over a small person file: every branch, the place kept between calls
// while other persons are read, and the edges of the exact-name and name-key tests.
#include "database/person_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"

namespace zt::database {
namespace {

// In code order, which is also the order of insertion (duplicate keys keep it).
const std::vector<PersonFields> kPersons = {
    {.code = 1, .name = "John Smith", .birthDate = "1850"},
    {.code = 2, .name = "Mary Smith"},
    {.code = 3, .name = "JOHN SMITH"},  // the same name but for letter case
    {.code = 4, .name = "Ann Jones", .reference = "12"},
    {.code = 5, .name = "Bob Jones", .reference = "             12"},
    {.code = 6, .name = "Jim Brown", .reference = "ab"},
    {.code = 7, .name = "Jim Taylor", .reference = "AB"},
    {.code = 8, .name = "John A Smith"},
    {.code = 9, .name = "Johnny Walker"},
    {.code = 10, .name = "/99 Oddname"},
};

struct SearchFile {
  platform::TestPlatform m;
  WordTable words{std::vector<std::string>(70, "w")};
  Database db{{m.screen, m.keyboard, m.clock, m.platform().dos, *m.records}, words};
  PersonSearch search{m.screen, m.clock, db, NameKeyRule{}};

  SearchFile() {
    RecordWriter writer(*m.records, "");
    EXPECT_EQ(writer.Open(), 0);
    for (const PersonFields& p : kPersons) EXPECT_EQ(writer.AddPerson(p), 0) << p.name;
    EXPECT_EQ(writer.Close(), 0);
    db.OpenDatabase();
  }

  // Every match of a search, stepping on as the chooser does: between two calls another
  // person is read by code, which moves the file's current record and key path.
  std::vector<std::int32_t> Walk(const std::string& typed, int edit_result = 0) {
    std::vector<std::int32_t> codes;
    std::vector<int> found;
    std::string text = typed;
    search.SEARCHMODE = 1;
    search.FindPerson(text, edit_result);
    while (search.FOUND != 0 && codes.size() < 20) {
      codes.push_back(search.FOUNDCODE);
      found.push_back(search.FOUND);
      if (search.FOUND != 2) break;
      db.XCODE = 6;
      db.ReadPerson();
      search.SEARCHMODE = 2;
      search.FindPerson(text, 0);
    }
    // Each match but the last says that more may follow.
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i], i + 1 < found.size() ? 2 : 1) << typed << " match " << i;
    }
    return codes;
  }
};

using Codes = std::vector<std::int32_t>;

TEST(FindPerson, EachBranchFindsItsMatchesInKeyOrder) {
  struct Case {
    const char* typed;
    int exact_first;
    int right_aligned;
    int edit_result;
    Codes want;
  };
  const Case cases[] = {
      // Everyone, in name-key order (BROWN, JONES x2, ODDNA, SMITH x4, TAYLO, WALKE).
      {"? ?", 0, 0, 0, {6, 4, 5, 10, 1, 3, 8, 2, 7, 9}},
      // Exact name, case-blind, and only that name; F8 skips it for the name key.
      {"john smith", 1, 0, 0, {1, 3}},
      {"john smith", 1, 0, 7, {1, 3, 8}},
      {"john smith", 0, 0, 0, {1, 3, 8}},
      // An exact name not found goes on to the name key, or to the reference.
      {"? smith", 1, 0, 0, {1, 3, 8, 2}},
      {"/12", 1, 0, 0, {4}},
      // References: "/" or "\", left-aligned or right-aligned, case-blind duplicates.
      {"/12", 0, 0, 0, {4}},
      {"\\12", 0, 1, 0, {5}},
      {"/ab", 0, 0, 0, {6, 7}},
      // A reference not found: the name key of the whole text, "/" included.
      {"/99 Oddname", 0, 0, 0, {10}},
      {"/77", 0, 0, 0, {}},
      // Surname with the given name left open.
      {"? Jones", 0, 0, 0, {4, 5}},
      {"? Nobody", 0, 0, 0, {}},
      // Given name with the surname left open: all five characters count after the first,
      // so a short given name gives at most one, and JOHN does not run on into JOHNNY.
      {"John ?", 0, 0, 0, {8, 1, 3}},
      {"Jim ?", 0, 0, 0, {6}},
      {"Johnn ?", 0, 0, 0, {9}},
      {"Zed ?", 0, 0, 0, {}},
      // The whole name key.
      {"Mary Smith", 0, 0, 0, {2}},
      {"mary  smith", 0, 0, 0, {2}},
      {"Mary Jones", 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SearchFile f;
    f.search.ExactNameFirst = c.exact_first;
    f.search.ReferenceRightAligned = c.right_aligned;
    EXPECT_EQ(f.Walk(c.typed, c.edit_result), c.want)
        << c.typed << " exact=" << c.exact_first << " right=" << c.right_aligned;
  }
}

// An accented letter is stored in the case it was written in; typed in the other case, the
// search tries that case too, and goes on along the key it found.
TEST(FindPerson, AnAccentedLetterTypedInTheOtherCaseFindsItsName) {
  const std::vector<PersonFields> persons = {
      {.code = 1, .name = "Hans M\x81ller"},    // ü
      {.code = 2, .name = "\x90mile Dupont"},   // É
      {.code = 3, .name = "Eva \x99STERGREN"},  // Ö
      {.code = 4, .name = "Otto M\x81ller"},
  };
  const struct {
    const char* typed;
    int exact_first;
    Codes want;
    const char* key;  // SEARCHKEY after the search
  } cases[] = {
      {"? M\x9ALLER", 0, {1, 4}, "M\x81LLE?    "},
      {"? m\x81ller", 0, {1, 4}, "M\x81LLE?    "},
      {"\x82mile ?", 0, {2}, "?    \x90MILE"},
      {"? \x94stergren", 0, {3}, "\x99STER?    "},
      {"otto m\x9Aller", 0, {4}, "M\x81LLEOTTO "},
      {"\x82MILE DUPONT", 1, {2}, "          "},  // the exact name, in the other case
      {"? m\x9Bller", 0, {}, "M\x9BLLE?    "},    // ¢ is no letter: nothing to vary
  };
  for (const auto& c : cases) {
    SearchFile f;
    RecordWriter writer(*f.m.records, "");
    ASSERT_EQ(writer.Open(), 0);
    for (const PersonFields& p : persons)
      ASSERT_EQ(writer.AddPerson({.code = p.code + 20, .name = p.name}), 0);
    ASSERT_EQ(writer.Close(), 0);
    f.search.ExactNameFirst = c.exact_first;
    Codes want;
    for (const std::int32_t code : c.want) want.push_back(code + 20);
    EXPECT_EQ(f.Walk(c.typed), want) << c.typed;
    EXPECT_EQ(f.search.SEARCHKEY, c.key) << c.typed;
  }
}

TEST(FindPerson, KeepsItsKeyAndWorkText) {
  SearchFile f;
  std::string text = "? smith";
  f.search.SEARCHMODE = 1;
  f.search.FindPerson(text, 0);
  EXPECT_EQ(text, std::string("? smith") + std::string(33, ' '));
  EXPECT_EQ(f.search.SEARCHKEY, "SMITH?    ");
  EXPECT_EQ(f.search.SAVEDPATH, 1);
  EXPECT_EQ(f.search.FOUND, 2);

  text = "Jim ?";
  f.search.FindPerson(text, 0);
  EXPECT_EQ(f.search.SEARCHKEY, "?    JIM  ");
  EXPECT_EQ(f.search.FOUND, 1);
  EXPECT_EQ(f.search.FOUNDCODE, 6);
}

TEST(FindPerson, OtherModesFindNothingAndReadNothing) {
  SearchFile f;
  for (int mode : {0, 3, -1}) {
    f.db.PersonRecord.Fill('#');
    f.db.STAT = 99;
    f.search.FOUNDCODE = 42;
    f.search.SEARCHMODE = static_cast<std::int16_t>(mode);
    std::string text = "? ?";
    f.search.FindPerson(text, 0);
    EXPECT_EQ(f.search.FOUND, 0) << mode;
    EXPECT_EQ(f.db.STAT, 99) << mode;
    EXPECT_EQ(f.db.PersonRecord.View(), std::string(992, '#')) << mode;
  }
}

TEST(FindPerson, AFailedGetDirectSaysSoAndEnds) {
  SearchFile f;
  std::string text = "? ?";
  f.search.SEARCHMODE = 1;
  f.search.FindPerson(text, 0);
  ASSERT_EQ(f.search.FOUND, 2);
  f.search.SAVEDPOS = std::string("\0\0\x7f\x7f", 4);  // no record there
  f.m.screen.Locate(3, 1);
  f.search.SEARCHMODE = 2;
  f.search.FindPerson(text, 0);
  EXPECT_EQ(f.search.FOUND, 0);
  EXPECT_EQ(f.search.FOUNDCODE, 0);
  const std::string failure = "error GET DIRECT STAT= 43 (no record at that position) ";
  EXPECT_EQ(f.m.screen.RowText(3).substr(0, failure.size()), failure);
  EXPECT_EQ(f.m.screen.Row(), 3);  // no line end
  EXPECT_EQ(f.m.clock.waits, std::vector<int>{3});
}

}  // namespace
}  // namespace zt::database
