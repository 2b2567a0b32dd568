// The ancestor walk over small databases: the numbering and order of the work file, the date
// rule, missing persons, loops in the family, and the bound, which must give the very chart
// the unbounded walk gives.
#include "chart/ancestor_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_layout.h"
#include "chart/testing/family_fixture.h"
#include "chart/work_file.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "toolkit/options.h"

namespace zt::chart {
namespace {

using testing::FamilyFixture;
using testing::MarriageRow;
using testing::PersonRow;
using Entries = std::vector<std::pair<std::int32_t, std::int32_t>>;  // code, ancestor number

struct Walk {
  platform::TestPlatform m;
  FamilyFixture family{m};
  WorkFile work{m.platform().dos};
  AncestorWalk walk{family.Family(), m.screen, work};

  Walk(const std::vector<PersonRow>& persons, const std::vector<MarriageRow>& marriages) {
    family.Open(persons, marriages);
    EXPECT_EQ(work.Open(), 0);
  }
  Entries Collect(std::int32_t root, WalkBound bound = WalkBound::kChartFull) {
    EXPECT_EQ(walk.Collect(root, 2026, bound), 0);
    Entries entries;
    for (std::int64_t k = 1; k <= walk.entryCount; ++k) {
      std::int32_t code = 0, number = 0;
      EXPECT_EQ(work.Read(k, code, number), 0);
      entries.emplace_back(code, number);
    }
    return entries;
  }
};

TEST(AncestorWalk, NumbersGenerationByGenerationFatherFirst) {
  // 1's parents are 2 and 3; 2's are 4 and 5. 3 and 5 are sisters, both daughters of 7 alone,
  // so 7 is reached twice, as 7 and as 11.
  Walk w({{1, "Root", "1900", "1970", 10},
          {2, "Father", "1870", "1940", 11},
          {3, "Mother", "1875", "1950", 12},
          {4, "Grandfather", "1840", "1910", 0},
          {5, "Grandmother", "1845", "1915", 12},
          {7, "Great", "1820", "1890", 0}},
         {{10, 2, 3}, {11, 4, 5}, {12, 0, 7}});
  EXPECT_EQ(w.Collect(1), (Entries{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {7, 11}}));
  EXPECT_EQ(w.walk.gathered.earliestBirth, 1820);
  EXPECT_EQ(w.walk.gathered.latestYear, 1970);
  EXPECT_EQ(w.walk.gathered.longestName, 20);
  EXPECT_EQ(w.m.screen.RowText(12).substr(0, 31), "Please wait - reading ancestors");
}

TEST(AncestorWalk, RootWithoutParentsIsOneEntry) {
  Walk w({{5, "Alone", "1900", "1980", 0}}, {});
  EXPECT_EQ(w.Collect(5), (Entries{{5, 1}}));
  EXPECT_EQ(w.walk.stats.marriageReads, 0);
}

TEST(AncestorWalk, DateRuleCases) {
  constexpr int kNone = GatheredYears::kNoBirth;
  struct Case {
    const char* birth;
    const char* death;
    int earliestBirth, latestYear;
  } cases[] = {
      // The walk runs in 2026.
      {"1200", "1300", kNone, 1300},  // 1200 is not a usable birth year
      {"1201", "", 1201, 0},
      {"2026", "", 2026, 2026},        // born this year and no death: living, up to now
      {"2027", "", kNone, 2026},       // a birth after today starts no scale
      {"abt 1850", "3000", 1850, 0},   // the last four characters; 3000 is too late
      {"1850?", "2999", kNone, 2999},  // "850?" gives 850
      {"1924", "", 1924, 0},           // born 102 years ago: not counted as living
      {"1925", "", 1925, 2026},
      {"1949", "2023", 1949, 2023},
      {"  -12", "1890x", kNone, 890},  // a sign; digits up to any other character
      {"1 9 0 5", "", kNone, 0},       // the last four characters " 0 5" read as 5
  };
  for (const Case& c : cases) {
    Walk w({{1, "Someone", c.birth, c.death, 0}}, {});
    w.Collect(1);
    EXPECT_EQ(w.walk.gathered.earliestBirth, c.earliestBirth) << c.birth << "/" << c.death;
    EXPECT_EQ(w.walk.gathered.latestYear, c.latestYear) << c.birth << "/" << c.death;
  }
}

TEST(AncestorWalk, OnlyAWifeLeavesTheFathersNumberOut) {
  Walk w({{1, "Child", "1900", "", 3}, {2, std::string(35, 'N'), "1870", "1930", 0}}, {{3, 0, 2}});
  EXPECT_EQ(w.Collect(1), (Entries{{1, 1}, {2, 3}}));
  EXPECT_EQ(w.walk.gathered.longestName, 35);
}

TEST(AncestorWalk, APersonTheFileDoesNotHoldHasNoParents) {
  // 9 is not in the person file. When 9 is expanded the buffer still holds 5, read last,
  // whose father is 6; he must not be charted as 9's father (number 6) too.
  Walk w({{1, "Child", "1900", "1960", 10},
          {2, "Father", "1870", "1930", 11},
          {4, "Grandfather", "1840", "1900", 0},
          {5, "Grandmother", "1845", "1910", 12},
          {6, "Great", "1800", "1860", 0}},
         {{10, 2, 9}, {11, 4, 5}, {12, 6, 0}});
  EXPECT_EQ(w.Collect(1), (Entries{{1, 1}, {2, 2}, {9, 3}, {4, 4}, {5, 5}, {6, 10}}));
  EXPECT_EQ(w.walk.gathered.earliestBirth, 1800);
  EXPECT_EQ(w.walk.gathered.latestYear, 1960);
}

TEST(AncestorWalk, OwnFatherEndsAtTheNumberLimit) {
  Walk w({{1, "Loop", "1900", "1950", 2}}, {{2, 1, 0}});
  const Entries entries = w.Collect(1);
  ASSERT_EQ(entries.size(), 31u);  // 1, 2, 4, ... 2^30: expanding past 1,000,000,000 ends it
  EXPECT_EQ(entries.back(), std::make_pair(1, 1 << 30));
  EXPECT_EQ(w.Collect(1, WalkBound::kNone), entries);
}

TEST(AncestorWalk, OwnFatherAndMotherChartsAtOnce) {
  // Unbounded this would write two thousand million entries.
  Walk w({{1, "Loop", "1900", "1950", 2}}, {{2, 1, 1}});
  const Entries entries = w.Collect(1);
  RowCounter rows;
  for (const auto& [code, number] : entries) {
    ASSERT_FALSE(rows.full);
    (void)(rows.Enter(number) && rows.FinishRow());
  }
  EXPECT_TRUE(rows.full);                // the last entry written is the one that fills the chart
  EXPECT_EQ(entries.size(), 197u - 7u);  // rows 3-199 less a blank row for each generation
  EXPECT_LT(w.walk.stats.expansions, 200);
}

TEST(AncestorWalk, LeftOverWorkFileIsReused) {
  platform::TestPlatform m;
  m.WriteFile("ZTTEMPAH.DAT", std::string(5000, '\xff') + "garbage");
  FamilyFixture family(m);
  family.Open({{1, "Child", "1900", "", 3}, {2, "Mother", "1870", "1930", 0}}, {{3, 0, 2}});
  WorkFile work(m.platform().dos);
  ASSERT_EQ(work.Open(), 0);
  AncestorWalk walk(family.Family(), m.screen, work);
  ASSERT_EQ(walk.Collect(1, 2026), 0);
  ASSERT_EQ(walk.entryCount, 2);
  std::int32_t code = 0, number = 0;
  ASSERT_EQ(work.Read(2, code, number), 0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(number, 3);
  work.CloseAndDelete();
  EXPECT_FALSE(m.Exists("ZTTEMPAH.DAT"));
}

// Random families with heavy pedigree collapse: each generation draws its parents from a
// small pool of the next, with unknown persons, missing codes and single parents mixed in.
struct RandomFamily {
  std::vector<PersonRow> persons;
  std::vector<MarriageRow> marriages;
};

RandomFamily MakeRandomFamily(unsigned seed, int generations, int pool) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  RandomFamily f;
  auto code_of = [&](int g, int i) { return g * pool + i + 1; };
  int marriage = 1;
  for (int g = 0; g < generations; ++g) {
    for (int i = 0; i < pool; ++i) {
      const std::int32_t code = code_of(g, i);
      if (g > 0 && pick(25) == 0) continue;  // a code the person file does not hold
      PersonRow p;
      p.code = code;
      p.name =
          pick(8) == 0 ? "*Unknown" : "Person " + std::to_string(code) + std::string(pick(30), 'x');
      const int born = 1990 - 28 * g + pick(20) - 10;
      p.birth = pick(10) == 0 ? "" : (pick(5) == 0 ? "abt " : "") + std::to_string(born);
      p.death = pick(4) == 0 ? "" : std::to_string(born + 20 + pick(70));
      if (g + 1 < generations && pick(20) != 0) {
        const int husband = pick(12) != 0 ? code_of(g + 1, pick(pool)) : 0;
        const int wife = pick(12) != 0 ? code_of(g + 1, pick(pool)) : 0;
        f.marriages.push_back({marriage, husband, wife});
        p.parents = marriage++;
      }
      f.persons.push_back(p);
    }
  }
  return f;
}

// Collects and lays out the chart as the request does.
Chart ChartOf(Walk& w, std::int32_t root, WalkBound bound, const ChartSettings& settings,
              GatheredYears& gathered, std::int64_t& entries) {
  Chart chart;
  Options options;
  EXPECT_EQ(w.walk.Collect(root, 2026, bound), 0);
  gathered = w.walk.gathered;
  entries = w.walk.entryCount;
  ChartLayout layout(chart.rows, settings, options);
  if (!layout.FixYearRange(w.walk.gathered)) return chart;
  layout.DrawScale();
  EXPECT_EQ(LayOutPersons(layout, w.work, w.walk.entryCount, w.family.Family(), w.m.screen), 0);
  chart.R = layout.counter.R();
  chart.L = layout.L;
  return chart;
}

TEST(AncestorWalk, TheBoundChangesNoChart) {
  int full_charts = 0;
  int cut_walks = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const int generations = 7 + static_cast<int>(seed % 6);  // up to 12: 8191 entries at most
    const int pool = 2 + static_cast<int>(seed % 9);
    const RandomFamily f = MakeRandomFamily(seed, generations, pool);
    Walk w(f.persons, f.marriages);
    ChartSettings settings;
    settings.nameStyle = 1 + static_cast<int>(seed % 2);
    settings.yearsPerSpace = 1 + static_cast<int>(seed % 3);
    GatheredYears bounded_years, full_years;
    std::int64_t bounded_entries = 0, full_entries = 0;
    const Chart bounded =
        ChartOf(w, 1, WalkBound::kChartFull, settings, bounded_years, bounded_entries);
    const Chart full = ChartOf(w, 1, WalkBound::kNone, settings, full_years, full_entries);
    EXPECT_EQ(bounded_years.earliestBirth, full_years.earliestBirth) << seed;
    EXPECT_EQ(bounded_years.latestYear, full_years.latestYear) << seed;
    EXPECT_EQ(bounded_years.longestName, full_years.longestName) << seed;
    EXPECT_EQ(bounded.R, full.R) << seed;
    EXPECT_EQ(bounded.L, full.L) << seed;
    for (int r = 1; r <= kChartRowCount; ++r) {
      ASSERT_EQ(bounded.rows.Row(r), full.rows.Row(r)) << "seed " << seed << " row " << r;
    }
    full_charts += full.R == kLastChartRow;
    cut_walks += bounded_entries < full_entries;
  }
  // The families must exercise both sides of the bound.
  EXPECT_GT(full_charts, 10);
  EXPECT_GT(cut_walks, 10);
  EXPECT_LT(full_charts, 40);
}

// What a person sees of a long walk: row 12 of every picture the screen hands on, and when.
class PictureLog final : public platform::ScreenBackend {
 public:
  PictureLog(platform::Screen& screen, const std::chrono::milliseconds& now)
      : screen_(screen), now_(now) {}
  void Show(const std::vector<platform::Cell>&, const platform::CursorState&) override {
    rows.push_back(screen_.RowText(12));
    times.push_back(now_);
  }
  void Beep() override {}
  std::vector<std::string> rows;
  std::vector<std::chrono::milliseconds> times;

 private:
  platform::Screen& screen_;
  const std::chrono::milliseconds& now_;
};

TEST(AncestorWalk, ThePleaseWaitLineAndTheProgressCodesAreShownWhileItRuns) {
  // A line of 25 generations, each clock read 20 ms after the one before: a long walk.
  std::vector<PersonRow> persons;
  std::vector<MarriageRow> marriages;
  for (std::int32_t code = 1; code <= 25; ++code) {
    persons.push_back({code, "Person " + std::to_string(code), std::to_string(2000 - 25 * code), "",
                       code < 25 ? code : 0});
    if (code < 25) marriages.push_back({code, code + 1, 0});
  }
  Walk w(persons, marriages);
  std::chrono::milliseconds now{0};
  PictureLog log(w.m.screen, now);
  w.m.screen.AttachBackend(&log);
  w.m.screen.SetTimeSource([&] {
    now += std::chrono::milliseconds(20);
    return std::chrono::steady_clock::time_point(now);
  });
  w.m.screen.Locate(12, 1);
  (void)w.Collect(1);
  const std::chrono::milliseconds end = now;
  w.m.screen.AttachBackend(nullptr);
  ASSERT_FALSE(log.rows.empty());
  EXPECT_EQ(log.rows.front().substr(0, 31), "Please wait - reading ancestors");
  EXPECT_LE(log.times.front(), std::chrono::milliseconds(20));  // at once
  // Never 100 ms without a new picture, and never one more often than every 50 ms.
  for (std::size_t i = 1; i < log.times.size(); ++i) {
    EXPECT_LE(log.times[i] - log.times[i - 1], std::chrono::milliseconds(100)) << i;
    EXPECT_GE(log.times[i] - log.times[i - 1], std::chrono::milliseconds(50)) << i;
  }
  EXPECT_LE(end - log.times.back(), std::chrono::milliseconds(100));
  // The progress codes at column 35 climb as the walk goes up the line.
  std::vector<int> codes;
  for (const std::string& row : log.rows) {
    codes.push_back(WholeNumber(std::string_view(row).substr(34, 8)));
  }
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  EXPECT_GE(codes.back(), 22);
}

}  // namespace
}  // namespace zt::chart
