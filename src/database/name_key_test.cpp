// The name key rule, case by case.
#include "database/name_key.h"

#include <gtest/gtest.h>

#include "fileutil/word_table.h"

namespace zt::database {
namespace {

NameKeyRule Rule() {
  std::vector<std::string> w(40, "");
  const char* particles[] = {"VAN", "VON", "DE",  "DU",  "LA",  "LE",
                             "DI",  "DA",  "DEN", "DER", "ST.", "MC"};
  for (int i = 0; i < 12; ++i) w[10 + i] = particles[i];
  const char* suffixes[] = {"JR.", "SR.", "III", "II ", "IV ", "MD ", "PHD", "ESQ", "JR,"};
  for (int i = 0; i < 9; ++i) w[24 + i] = suffixes[i];
  return NameKeyRule::FromWords(WordTable(std::move(w)), "[", "]");
}

TEST(BuildNameKey, FollowsTheRuleExactly) {
  const NameKeyRule rule = Rule();
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"John Smith", "SMITHJOHN "},
      {"Jo Smith", "SMITHJO   "},
      {"Johannes Smith", "SMITHJOHAN"},
      {"Anna", "ANNA ANNA "},          // one short word: in both parts
      {"[Smith] John", "SMITH[SMIT"},  // marked surname first: mark in the given part
      {"John [Smith-Jones] Junior", "SMITHJOHN "},
      {"John [Li] Wu", "LI   JOHN "},
      {"John Smith Jr.", "SMITHJOHN "},   // an abbreviation after the surname is passed over
      {"John Smith III", "SMITHJOHN "},   // a suffix word is passed over
      {"Jan van Dijk", "VAN DJAN  "},     // a particle joins the surname
      {"Hans de la Cruz", "LA CRHANS "},  // only the word right before it
      {"Mary Lee, Mrs", "MRS  MARY "},
      {"Mary Lee,", "LEE  MARY "},  // a comma in position 4 is blanked
      {"Mary Li,", "LI,  MARY "},   // after a two-letter surname it stays
      {"Bob Smithson,", "SMITHBOB  "},
      {"A B", "B    A    "},
      {"", "          "},
      {"Ole   Hansen  ", "HANSEOLE  "},
      {"Jean-Luc Picard", "PICARJEAN-"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildNameKey(c.name, rule), c.key) << c.name;
}

TEST(BuildNameKey, MarksComeFromTheOptions) {
  NameKeyRule rule = Rule();
  rule.surname_open = "/";
  rule.surname_close = "/";  // the close mark must come after the open one: never here
  EXPECT_EQ(BuildNameKey("John /Smith/ Brown", rule), "BROWNJOHN ");
  rule.surname_open = "{";
  rule.surname_close = "}";
  EXPECT_EQ(BuildNameKey("John {Smith} Brown", rule), "SMITHJOHN ");
  EXPECT_EQ(BuildNameKey("John [Smith] Brown", rule), "BROWNJOHN ");
}

}  // namespace
}  // namespace zt::database
