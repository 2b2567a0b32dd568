// Names: splitting at the slashes, shortening at words, and surname marks where the key rule
// would miss the surname.
#include "gedcom/names.h"

#include <gtest/gtest.h>

#include "database/name_key.h"
#include "gedcom/name_rule.h"

namespace zt::gedcom {
namespace {

// Sends NAME values through SplitName and ChooseName and checks the text, flags and keys that
// result. The key tests use BuildNameKey with the built-in rule, so their expectations also depend
// on the word list the program carries. An expected key has ten characters: five for the surname,
// then five for the first word, each padded with blanks.
TEST(Names, SplitsAtTheSlashes) {
  NameParts p = SplitName("John Henry /van der Berg/ Jr.");
  EXPECT_EQ(p.before, (std::vector<std::string>{"John", "Henry"}));
  EXPECT_EQ(p.surname, (std::vector<std::string>{"van", "der", "Berg"}));
  EXPECT_EQ(p.after, (std::vector<std::string>{"Jr."}));
  EXPECT_TRUE(p.has_surname);
  EXPECT_FALSE(SplitName("John Smith").has_surname);
  // Slashes with nothing between them leave the surname list empty, and the flag follows that
  // list.
  EXPECT_FALSE(SplitName("*UNKNOWN //").has_surname);
}

// With width 12 the last blank at or before index 12 is at 10, giving "Anna Maria"; without a
// blank the text is cut at exactly the width.
TEST(Names, CutAtWord) {
  EXPECT_EQ(CutAtWord("Anna Maria Smith", 12), "Anna Maria");
  EXPECT_EQ(CutAtWord("Annamariasmith", 5), "Annam");
  EXPECT_EQ(CutAtWord("Anna", 5), "Anna");
}

// Marks appear when the plain name's key differs in its first five characters from the key of
// first given name plus surname. For "van der Berg" before "Esquire", marking all three words does
// not give "DER B", so the mark moves on to "der Berg".
TEST(Names, MarksTheSurnameOnlyWhereTheKeyWouldMissIt) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  // Some literals are split after \xA0 because a hex escape swallows every hex digit that follows,
  // and the "c" of "cs" is one.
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
    // The key is computed afresh from the name, since ChooseName returns an empty key for a value
    // without a surname, such as "*UNKNOWN".
    EXPECT_EQ(key(n.name), c.key) << c.gedcom;
  }
}

TEST(Names, LongNamesLoseMiddleNamesThenSuffixThenAWord) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  ChosenName a = ChooseName(
      SplitName("Maria Anna Theresia Walburga /von Hohenzollern-Sigmaringen/"), key, "[", "]");
  // The full name has 57 characters; dropping Walburga gives 48 and dropping Theresia 39, which
  // fits in 40.
  EXPECT_EQ(a.name, "Maria Anna von Hohenzollern-Sigmaringen");
  EXPECT_TRUE(a.shortened);
  EXPECT_EQ(key(a.name).substr(0, 5), "VON H");
  ChosenName b =
      ChooseName(SplitName("Bartholomew /Featherstonehaugh-Cholmondeley/ Jr."), key, "[", "]");
  // 46 characters become 42 without "Jr."; the given name then has 9 characters of room and no
  // hyphen to cut at, so its initial stays.
  EXPECT_EQ(b.name, "B. Featherstonehaugh-Cholmondeley");
  EXPECT_EQ(key(b.name).substr(0, 5), "FEATH");
}

// However long the name, its whole surname stays, so that it is found by the surname: the
// given names give way (middle ones, then a cut at a hyphen, then the initial).
TEST(Names, ShorteningKeepsTheWholeSurname) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  // The first name is one character too long at 41 and is cut at its hyphen. In the last case the
  // surname alone has 44 characters, so the given names go and the surname is cut to 40.
  struct Case {
    const char* gedcom;
    const char* name;
    const char* key;
  } cases[] = {
      {"Charlotte-\x90lisabeth /VON DER PFALZ-SIMMERN/", "Charlotte VON DER PFALZ-SIMMERN",
       "DER PCHARL"},
      {"Maximilianus /Featherstonehaugh-Cholmondeley/ Jr.", "M. Featherstonehaugh-Cholmondeley",
       "FEATHM.   "},
      {"Anna Maria /Sch\x94nborn-Wiesentheid-Buchheim-Pommersfelden/",
       "Sch\x94nborn-Wiesentheid-Buchheim-Pommersfe", "SCH\x94NSCH\x94N"},
  };
  for (const auto& c : cases) {
    ChosenName n = ChooseName(SplitName(c.gedcom), key, "[", "]");
    EXPECT_EQ(n.name, c.name) << c.gedcom;
    EXPECT_TRUE(n.shortened) << c.gedcom;
    EXPECT_EQ(key(n.name), c.key) << c.gedcom;
  }
}

// Brackets in the file are no surname marks: "John [Jack] /Smith/" is keyed by Smith.
TEST(Names, BracketsOfTheFileAreNoSurnameMarks) {
  const database::NameKeyRule rule = DefaultNameKeyRule();
  NameKeyFn key = [&](const std::string& n) { return database::BuildNameKey(n, rule); };
  ChosenName n = ChooseName(SplitName("John [Jack] /Smith/"), key, "[", "]");
  EXPECT_EQ(n.name, "John (Jack) Smith");
  EXPECT_EQ(key(n.name), "SMITHJOHN ");
  EXPECT_TRUE(n.brackets);
  // Once the brackets are parentheses, the plain name already gives the Smith key, so no marks are
  // added.
  EXPECT_FALSE(n.marked);
  ChosenName plain = ChooseName(SplitName("John /Smith/"), key, "[", "]");
  EXPECT_FALSE(plain.brackets);
}

}  // namespace
}  // namespace zt::gedcom
