// The progress of an import: the line's text, the line written over itself and cleared, and the
// ticker telling each stage of a real import in order.
#include "gedcom/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/testing/test_platform.h"

namespace zt::gedcom {
namespace {

// Checks fixed ImportProgress values against exact texts and a string stream against exact output,
// since neither depends on the clock. The last test runs ImportGedcom on a generated file and
// collects what its callback is told. How many tellings come depends on timing there, so it checks
// order and bounds and not a fixed list.
TEST(Progress, TheLineSaysHowFarAndHowLong) {
  using S = ImportProgress;
  // In the first case half of the indexing is 0.3 * 0.5 = 0.15 of the import, so 2 seconds leave 2
  // * 0.85 / 0.15, about 11.
  struct Case {
    ImportProgress p;
    const char* text;
  } cases[] = {
      {{S::kIndexing, 500, 1000, 12000, 2.0, 2.0},
       "indexing 50%, 12,000 people, 6,000 people/s, 0:11 left"},
      {{S::kWriting, 250, 1000, 3000, 1.0, 4.0},
       "writing 25%, 3,000 people, 3,000 people/s, 0:04 left"},
      {{S::kWriting, 0, 0, 1234567, 10.0, 20.0},
       "writing, 1,234,567 people, 123,456 people/s"},                   // a pipe
      {{S::kIndexing, 10, 1000, 5, 0.1, 0.1}, "indexing 1%, 5 people"},  // too soon for a rate
      {{S::kFinishing, 0, 0, 1000000, 0, 3725},
       "finishing the database files, 1,000,000 people, 1:02:05 so far"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressText(c.p), c.text);
}

TEST(Progress, EachLineIsWrittenOverTheOneBeforeAndClearedAtTheEnd) {
  std::ostringstream out;
  {
    ProgressLine line(out);
    line.Show({ImportProgress::kWriting, 1, 2, 3, 0, 0});
    // At 22 characters this covers the 21 before it, so no padding is written, and the destructor
    // then blanks 22.
    line.Show({ImportProgress::kIndexing, 1, 2, 3, 0, 0});
  }
  EXPECT_EQ(out.str(),
            "\rwriting 50%, 3 people"
            "\rindexing 50%, 3 people\r"
            "                      \r");
  std::ostringstream untouched;
  { ProgressLine idle(untouched); }
  EXPECT_EQ(untouched.str(), "");  // nothing shown, nothing to clear
}

TEST(Progress, AnImportTellsEachStageInOrder) {
  platform::TestPlatform tp;
  std::string ged = "0 HEAD\n1 CHAR ASCII\n";
  for (int i = 1; i <= 3000; ++i) ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME A /B/\n";
  ged += "0 TRLR\n";
  tp.WriteFile("in.ged", ged);
  ImportRequest r;
  r.gedcom_path = (tp.dir() / "in.ged").string();
  r.data_dir = (tp.dir() / "DB").string();
  // Slowed down where the import polls, so that the ticker's interval passes in each pass.
  r.cancelled = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return false;
  };
  std::vector<ImportProgress> told;
  r.progress = [&](const ImportProgress& p) { told.push_back(p); };
  ImportResult result = ImportGedcom(r);
  ASSERT_EQ(result.status, ImportStatus::kOk) << result.message;
  // front() and back() below need a telling to read; three allow one for each stage.
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told.front().stage, ImportProgress::kIndexing);
  EXPECT_EQ(told.back().stage, ImportProgress::kFinishing);
  EXPECT_EQ(told.back().people, 3000);
  bool wrote = false;
  for (std::size_t i = 0; i < told.size(); ++i) {
    const ImportProgress& p = told[i];
    wrote = wrote || p.stage == ImportProgress::kWriting;
    // No file is being read while finishing, so the size is told as 0.
    EXPECT_EQ(p.size, p.stage == ImportProgress::kFinishing ? 0u : ged.size());
    EXPECT_LE(p.bytes, ged.size());
    EXPECT_LE(p.people, 3000);
    if (i > 0) {
      EXPECT_GE(p.stage, told[i - 1].stage);
      EXPECT_GE(p.seconds, told[i - 1].seconds);
      // The writing pass counts people from 0 again, so the count may drop between stages.
      if (p.stage == told[i - 1].stage) {
        EXPECT_GE(p.people, told[i - 1].people);
      }
    }
  }
  // The first and last stage alone would not show that writing was told.
  EXPECT_TRUE(wrote);
}

}  // namespace
}  // namespace zt::gedcom
