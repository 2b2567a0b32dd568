// The chart's reads of the family database: within one chart's reads a person read again is
// given from memory, and every byte the lookup leaves (record, key buffer, data length,
// position block, STAT) is as a lookup of the database would have left it.
#include "chart/database_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/testing/family_fixture.h"
#include "platform/testing/test_platform.h"

namespace zt::chart {
namespace {

// What one ReadPerson leaves behind.
struct After {
  int stat;
  std::string record, key, position;
  std::int16_t length;
  bool operator==(const After&) const = default;
};

// Reads the codes in turn, each as the chart reads it, inside one chart's reads or not.
std::vector<After> ReadAll(const std::vector<std::int32_t>& codes, bool one_read,
                           std::int64_t& lookups) {
  platform::TestPlatform m;
  testing::FamilyFixture fixture(m);
  database::Database& db = fixture.Open({{1, "Root Person", "1950", "2010", 1},
                                         {2, "Father Of Root", "1920", "1990"},
                                         {3, "Mother With A Much Longer Name", "1925", ""},
                                         {5, "Short", "", "1800"}},
                                        {{1, 2, 3}});
  auto& family = static_cast<DatabaseFamily&>(fixture.Family());
  std::vector<After> out;
  auto read_all = [&] {
    for (const std::int32_t code : codes) {
      const int stat = family.ReadPerson(code);
      EXPECT_EQ(stat, db.STAT);
      out.push_back({stat, std::string(db.PersonRecord.bytes.data(), db.PersonRecord.bytes.size()),
                     db.PersonFile.key, db.PersonFile.position, db.PersonFile.length});
    }
  };
  if (one_read) {
    const ChartReads reads(family);
    read_all();
  } else {
    read_all();
  }
  lookups = family.PersonLookups();
  return out;
}

TEST(DatabaseFamily, APersonReadAgainInOneChartIsRememberedByteForByte) {
  // Found persons read again after others, persons the file does not hold between them (they
  // keep the fields of the person before), a long name after a short one and back.
  const std::vector<std::int32_t> codes = {1, 3, 2, 4, 3, 1, 5, 3, 99, 2, 5, 1, 0, 3};
  std::int64_t looked_up = 0, remembered = 0;
  const std::vector<After> each = ReadAll(codes, false, looked_up);
  const std::vector<After> once = ReadAll(codes, true, remembered);
  ASSERT_EQ(once.size(), each.size());
  for (std::size_t i = 0; i < each.size(); ++i) EXPECT_TRUE(once[i] == each[i]) << "read " << i;
  EXPECT_EQ(looked_up, static_cast<std::int64_t>(codes.size()));
  // Four persons found, each looked up once; the three reads of codes not held go every time.
  EXPECT_EQ(remembered, 4 + 3);
}

TEST(DatabaseFamily, OnlyOneChartsReadsAreRemembered) {
  platform::TestPlatform m;
  testing::FamilyFixture fixture(m);
  fixture.Open({{1, "Before", "1950", ""}}, {});
  auto& family = static_cast<DatabaseFamily&>(fixture.Family());
  {
    const ChartReads reads(family);
    ASSERT_EQ(family.ReadPerson(1), kStatOk);
  }
  // The next chart looks the person up afresh: the file may have changed between them.
  {
    const ChartReads reads(family);
    ASSERT_EQ(family.ReadPerson(1), kStatOk);
    ASSERT_EQ(family.ReadPerson(1), kStatOk);
  }
  EXPECT_EQ(family.PersonLookups(), 2);
  // Outside a chart's reads nothing is remembered.
  ASSERT_EQ(family.ReadPerson(1), kStatOk);
  ASSERT_EQ(family.ReadPerson(1), kStatOk);
  EXPECT_EQ(family.PersonLookups(), 4);
}

}  // namespace
}  // namespace zt::chart
