// Places: empty parts left out, long texts shortened at their parts, and every distinct text
// a location of its own with a name no other has.
#include "gedcom/places.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zt::gedcom {
namespace {

TEST(Places, EmptyPartsAndStrayCommasAreLeftOut) {
  EXPECT_EQ(CleanPlace(", , VA"), "VA");
  EXPECT_EQ(CleanPlace("Meaux,Seine-et-Marne,"), "Meaux, Seine-et-Marne");
  EXPECT_EQ(CleanPlace("  Boston ,  MA  "), "Boston, MA");
  EXPECT_EQ(CleanPlace(" , ,"), "");
}

// In file order: each text and the name its location gets.
TEST(Places, EachTextItsOwnLocationAndName) {
  struct Case {
    const char* text;
    const char* name;
    std::int32_t code;
  } cases[] = {
      {"Gloucester House, Piccadilly, London, England", "Gloucester House, Piccadilly, London", 1},
      {"Gloucester, Gloucestershire, England", "Gloucester, Gloucestershire, England", 2},
      {"Newark Castle, Newark, Nottinghamshire, England", "Newark Castle, Newark, Nottinghamshire",
       3},
      {"Newark, Nottinghamshire, England", "Newark, Nottinghamshire, England", 4},
      {"Paris 01, 75101, Paris, Ile-de-France, FRANCE,", "Paris 01, 75101, Paris, Ile-de-France",
       5},
      {"Paris 02, 75102, Paris, Ile-de-France, FRANCE,", "Paris 02, 75102, Paris, Ile-de-France",
       6},
      {"paris 01,75101,paris,ile-de-france,france", "", 5},  // letter case aside, the same
      // Texts that would shorten alike: the next keeps the start of the part after, the next
      // the later part that tells it apart.
      {"St Mary's Church, Springfield, Sangamon County, Illinois, USA",
       "St Mary's Church, Springfield", 7},
      {"St Mary's Church, Springfield, Hampden County, Massachusetts, USA",
       "St Mary's Church, Springfield, Hampden", 8},
      {"St Mary's Church, Springfield, Hampden Valley, Massachusetts, USA",
       "St Mary's Church, Hampden Valley", 9},
      // A text that fits, after another was shortened to it: a name of its own all the same.
      {"St Mary's Church, Springfield", "St Mary's Church, Springfield (2)", 10},
      // One part longer than a name: cut at a word.
      {"Kirchspiel Sankt Johannis zu Oberwiesenthal im Erzgebirge", "Kirchspiel Sankt Johannis zu",
       11},
  };
  PlaceNames places;
  std::int32_t next = 1;
  std::set<std::string> names;
  for (const auto& c : cases) {
    PlaceNames::Found f = places.Find(CleanPlace(c.text), next);
    EXPECT_EQ(f.code, c.code) << c.text;
    if (f.added) {
      ++next;
      EXPECT_EQ(f.name, c.name) << c.text;
      EXPECT_LE(f.name.size(), kPlaceWidth) << c.text;
      EXPECT_TRUE(names.insert(f.name).second) << c.text << " named " << f.name << " again";
    } else {
      EXPECT_STREQ(c.name, "") << c.text;
    }
  }
}

}  // namespace
}  // namespace zt::gedcom
