// The forgiving search over a small person file: a table of answers, each with the people it
// must find, whatever case, accents or German spelling the answer and the stored name are in;
// the person search's own matches first; a bare word's retries; the closest names.
#include "database/forgiving_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/record_writer.h"
#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"

namespace zt::database {
namespace {

using Codes = std::vector<std::int32_t>;

// Names in CP437 as the import stores them.
const std::vector<PersonFields> kPersons = {
    {.code = 1, .name = "Hans M\x81ller"},  // ü
    {.code = 2, .name = "Eva Mueller"},
    {.code = 3, .name = "Karl Muller"},
    {.code = 4, .name = "Otto M\x9ALLER"},   // Ü
    {.code = 5, .name = "\x90mile Dupont"},  // É
    {.code = 6, .name = "Emile Durand"},
    {.code = 7, .name = "\x82mile Roux"},  // é
    {.code = 8,
     .name = "Greta Schr\x94"
             "der"},  // ö
    {.code = 9, .name = "Lena Schroeder"},
    {.code = 10,
     .name = "Jens Stra\xE1"
             "e"},  // ß
    {.code = 11, .name = "Ulf Strasse"},
    {.code = 12, .name = "Jan Smith", .reference = "I0001"},
    {.code = 13, .name = "Jane Smith"},
    {.code = 14, .name = "J\x81rgen Wolf"},
    {.code = 15, .name = "Juergen Fuchs"},
    {.code = 16,
     .name = "Ib\xA0\xA4"
             "ez Ana"},  // á ñ, a surname first
};

struct SearchFile {
  platform::TestPlatform m;
  WordTable words{std::vector<std::string>(70, "w")};
  Database db{{m.screen, m.keyboard, m.clock, m.platform().dos, *m.records}, words};
  ForgivingSearch search{m.screen, m.clock, db, NameKeyRule{}};

  SearchFile() {
    RecordWriter writer(*m.records, "");
    EXPECT_EQ(writer.Open(), 0);
    for (const PersonFields& p : kPersons) EXPECT_EQ(writer.AddPerson(p), 0) << p.name;
    EXPECT_EQ(writer.Close(), 0);
    db.OpenDatabase();
  }
};

Codes Sorted(Codes c) {
  std::sort(c.begin(), c.end());
  return c;
}

TEST(ForgivingSearch, EachAnswerFindsItsPeopleHoweverTheirNamesAreSpelt) {
  const struct {
    const char* typed;  // CP437
    int exact_first;
    Codes want;
  } cases[] = {
      // A surname: case and accents fold both ways, ue matches ü, u does not match ue.
      {"? m\x81ller", 0, {1, 2, 3, 4}},
      {"? M\x9ALLER", 0, {1, 2, 3, 4}},
      {"? muller", 0, {1, 3, 4}},
      {"? MULLER", 0, {1, 3, 4}},
      {"? mueller", 0, {1, 2, 4}},
      {"? schroeder", 0, {8, 9}},
      {"? schr\x94"
       "der",
       0,
       {8, 9}},
      {"? strasse", 0, {10, 11}},
      {"? stra\xE1"
       "e",
       0,
       {10, 11}},
      {"? ib\xA0\xA4"
       "ez",
       0,
       {}},  // the key is made of the last word: Ana
      {"? ana", 0, {16}},
      // A given name.
      {"\x82mile ?", 0, {5, 6, 7}},
      {"emile ?", 0, {5, 6, 7}},
      {"\x90MILE ?", 0, {5, 6, 7}},
      {"juergen ?", 0, {14, 15}},
      {"jurgen ?", 0, {14}},
      {"ibanez ?", 0, {16}},
      // The whole key, and the exact name first.
      {"hans mueller", 0, {1}},
      {"HANS MULLER", 0, {1}},
      {"hans m\x9Aller", 1, {1}},
      {"emile roux", 1, {7}},
      {"eva muller", 1, {}},
      // A bare word: as a name, then as a surname, then as a reference.
      {"smith", 0, {12, 13}},
      {"SM\x8Ath", 0, {}},  // è is no i
      {"i0001", 0, {12}},
      {"/i0001", 0, {12}},
      {"? ?", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const auto& c : cases) {
    SearchFile f;
    f.search.ExactNameFirst = c.exact_first;
    EXPECT_EQ(Sorted(f.search.Find(c.typed).codes), c.want) << c.typed;
  }
}

// The person search's own matches come first, in its order, then those only folding finds,
// in the order of the key.
TEST(ForgivingSearch, ThePersonSearchsOwnMatchesComeFirst) {
  SearchFile f;
  EXPECT_EQ(f.search.Find("? mueller").codes, (Codes{2, 1, 4}));
  EXPECT_EQ(f.search.Find("? muller").codes, (Codes{3, 1, 4}));
  const FoundPeople found = f.search.Find("? m\x81ller");
  EXPECT_EQ(found.codes.front(), 1);
  EXPECT_EQ(found.tried.size(), 1u);
  EXPECT_EQ(found.tried[0].kind, AnswerKind::kSurname);
  EXPECT_TRUE(found.closest.empty());
}

TEST(ForgivingSearch, ABareWordIsTriedAsASurnameThenAsAReference) {
  SearchFile f;
  FoundPeople found = f.search.Find("smith");
  ASSERT_EQ(found.tried.size(), 2u);
  EXPECT_EQ(found.tried[1].text, "? smith");
  EXPECT_EQ(found.tried[1].kind, AnswerKind::kSurname);
  found = f.search.Find("I0001");
  ASSERT_EQ(found.tried.size(), 3u);
  EXPECT_EQ(found.tried[0].kind, AnswerKind::kName);
  EXPECT_EQ(found.tried[2].text, "/I0001");
  EXPECT_EQ(found.tried[2].kind, AnswerKind::kReference);
  EXPECT_EQ(found.codes, Codes{12});
  // Not bare: tried once.
  EXPECT_EQ(f.search.Find("Zed ?").tried.size(), 1u);
}

// Nobody found: the closest names, by the part of the key that was typed, each name once.
TEST(ForgivingSearch, NobodyFoundGivesTheClosestNames) {
  SearchFile f;
  const auto names = [&](const char* typed) {
    const FoundPeople found = f.search.Find(typed);
    EXPECT_TRUE(found.codes.empty()) << typed;
    std::vector<std::string> out;
    for (const NearName& n : found.closest) out.push_back(n.name);
    return out;
  };
  EXPECT_EQ(names("? smyht"), (std::vector<std::string>{"Jan Smith", "Jane Smith"}));
  EXPECT_EQ(names("smyth"), (std::vector<std::string>{"Jan Smith", "Jane Smith"}));
  // The closest first, then in the order of the key.
  EXPECT_EQ(names("? mullr"), (std::vector<std::string>{"Karl Muller", "Hans M\x81ller",
                                                        "Otto M\x9ALLER", "Eva Mueller"}));
  EXPECT_EQ(names("jurg ?"), (std::vector<std::string>{"Juergen Fuchs", "J\x81rgen Wolf"}));
  EXPECT_EQ(names("jon smith"), (std::vector<std::string>{"Jan Smith", "Jane Smith"}));
  EXPECT_EQ(names("/I0002"), (std::vector<std::string>{"Jan Smith"}));
  EXPECT_TRUE(names("? zzzzz").empty());
}

}  // namespace
}  // namespace zt::database
