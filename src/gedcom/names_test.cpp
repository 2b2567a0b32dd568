// Names: splitting at the slashes, shortening at words, and surname marks where the key rule
// would miss the surname.
#include "gedcom/names.h"

#include <gtest/gtest.h>

#include "database/name_key.h"
#include "gedcom/name_rule.h"

namespace zt::gedcom {
namespace {

TEST(Names, SplitsAtTheSlashes) {
  NameParts p = SplitName("John Henry /van der Berg/ Jr.");
  EXPECT_EQ(p.before, (std::vector<std::string>{"John", "Henry"}));
  EXPECT_EQ(p.surname, (std::vector<std::string>{"van", "der", "Berg"}));
  EXPECT_EQ(p.after, (std::vector<std::string>{"Jr."}));
  EXPECT_TRUE(p.has_surname);
  EXPECT_FALSE(SplitName("John Smith").has_surname);
  EXPECT_FALSE(SplitName("*UNKNOWN //").has_surname);
}

TEST(Names, CutAtWord) {
  EXPECT_EQ(CutAtWord("Anna Maria Smith", 12), "Anna Maria");
  EXPECT_EQ(CutAtWord("Annamariasmith", 5), "Annam");
  EXPECT_EQ(CutAtWord("Anna", 5), "Anna");
}

TEST(Names, MarksTheSurnameOnlyWhereTheKeyWouldMissIt) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  struct Case {
    const char* gedcom;
    const char* name;
    const char* key;
  } cases[] = {
      {"John /Smith/", "John Smith", "SMITHJOHN "},
      {"John /Smith/ Jr.", "John Smith Jr.", "SMITHJOHN "},
      {"John /Smith/ III", "John Smith III", "SMITHJOHN "},  // III is a word the rule skips
      {"John /Smith/ Esquire", "John [Smith] Esquire", "SMITHJOHN "},
      {"/Kov\xA0"
       "cs/ J\xA0nos",
       "[Kov\xA0"
       "cs] J\xA0nos",
       "KOV\xA0"
       "C[KOV\xA0"},
      {"Jan /van der Berg/", "Jan van der Berg", "DER BJAN  "},
      {"Jan /van der Berg/ Esquire", "Jan van [der Berg] Esquire", "DER BJAN  "},
      {"*UNKNOWN", "*UNKNOWN", "*UNKN*UNKN"},
      {"/Smith/", "Smith", "SMITHSMITH"},
  };
  for (const auto& c : cases) {
    ChosenName n = ChooseName(SplitName(c.gedcom), key, "[", "]");
    EXPECT_EQ(n.name, c.name) << c.gedcom;
    EXPECT_EQ(key(n.name), c.key) << c.gedcom;
  }
}

TEST(Names, LongNamesLoseMiddleNamesThenSuffixThenAWord) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  ChosenName a = ChooseName(
      SplitName("Maria Anna Theresia Walburga /von Hohenzollern-Sigmaringen/"), key, "[", "]");
  EXPECT_EQ(a.name, "Maria Anna von Hohenzollern-Sigmaringen");
  EXPECT_TRUE(a.shortened);
  EXPECT_EQ(key(a.name).substr(0, 5), "VON H");
  ChosenName b =
      ChooseName(SplitName("Bartholomew /Featherstonehaugh-Cholmondeley/ Jr."), key, "[", "]");
  EXPECT_EQ(b.name, std::string("Bartholomew Featherstonehaugh-Cholmondeley").substr(0, 40));
  EXPECT_EQ(key(b.name).substr(0, 5), "FEATH");
}

}  // namespace
}  // namespace zt::gedcom
