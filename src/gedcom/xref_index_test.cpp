// The cross-reference index: short texts are told apart inside the table, longer ones and
// those holding a zero byte through the texts themselves; every one keeps its id as it grows.
#include "gedcom/xref_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::gedcom {
namespace {

TEST(XrefIndex, EveryTextKeepsItsOwnIdAsTheTableGrows) {
  const std::vector<std::string> near = {"I1",
                                         "I10",
                                         "I1000000",
                                         "I10000000",  // 8 bytes, and 9 sharing them
                                         "I1000000X",
                                         std::string("I1\0", 3),
                                         std::string("I1\0\0", 4),
                                         std::string(8, '\0'),
                                         "",
                                         std::string(300, 'x'),
                                         std::string(300, 'x') + "y"};
  XrefIndex ix;
  std::vector<std::uint32_t> ids;
  for (const std::string& x : near) ids.push_back(ix.Intern(x));
  for (int i = 0; i < 100000; ++i) ix.Intern("F" + std::to_string(i));
  EXPECT_EQ(ix.size(), near.size() + 100000);
  for (std::size_t i = 0; i < near.size(); ++i) {
    EXPECT_EQ(ix.Find(near[i]), ids[i]) << i;
    EXPECT_EQ(ix.Intern(near[i]), ids[i]) << i;
    EXPECT_EQ(ix.Text(ids[i]), near[i]) << i;
  }
  EXPECT_EQ(ix.Text(ix.Find("F99999")), "F99999");
  for (const char* unknown : {"I2", "I100000", "F100000", "x"}) EXPECT_EQ(ix.Find(unknown), kNoId);
  EXPECT_EQ(ix.Find(std::string("I1\0\0\0", 5)), kNoId);
  EXPECT_EQ(ix.Find(std::string(299, 'x')), kNoId);
  // Beyond 64 KiB only the start tells texts apart.
  const std::string huge(70000, 'z');
  EXPECT_EQ(ix.Intern(huge + "a"), ix.Intern(huge + "b"));
}

}  // namespace
}  // namespace zt::gedcom
