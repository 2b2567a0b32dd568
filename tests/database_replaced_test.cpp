// A running chart program whose database is replaced by an import in another process: it keeps
// the files it opened, so each of its charts shows the old family whole, and a program
// started afterwards shows the new one; never a mixture, never a failed read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chart/chart_request.h"
#include "chart/database_family.h"
#include "chart/work_file.h"
#include "database/database.h"
#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"

namespace zt {
namespace {

// A pedigree of `people` persons, person k the child of 2k and 2k + 1, every name carrying
// the family's word and every birth year its offset.
void WriteFamily(const std::string& path, int people, const std::string& word, int offset) {
  std::ofstream out(path, std::ios::binary);
  out << "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n";
  for (int k = 1; k <= people; ++k) {
    int generation = 0;
    while ((k >> (generation + 1)) > 0) ++generation;
    out << "0 @I" << k << "@ INDI\n1 NAME " << word << k << " /" << word << "/\n1 BIRT\n2 DATE "
        << 1990 - 25 * generation + offset << "\n";
    if (2 * k + 1 <= people) out << "1 FAMC @F" << k << "@\n";
  }
  for (int k = 1; 2 * k + 1 <= people; ++k) {
    out << "0 @F" << k << "@ FAM\n1 HUSB @I" << 2 * k << "@\n1 WIFE @I" << 2 * k + 1 << "@\n";
  }
  out << "0 TRLR\n";
}

// Runs zt-import in a process of its own; returns its pid.
pid_t StartImport(const std::string& gedcom, const std::string& dir, bool replace) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (replace) {
      ::execl(ZT_IMPORT, ZT_IMPORT, "--replace", gedcom.c_str(), dir.c_str(), nullptr);
    } else {
      ::execl(ZT_IMPORT, ZT_IMPORT, gedcom.c_str(), dir.c_str(), nullptr);
    }
    ::_exit(127);
  }
  return child;
}

int Finish(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The chart rows of person 1, as the chart core draws them from this database.
std::string ChartOf(platform::TestPlatform& m, chart::DatabaseFamily& family) {
  chart::WorkFile work(m.platform().dos);
  EXPECT_EQ(work.Open(), 0);
  chart::ChartSettings settings;
  settings.rootPerson = 1;
  settings.currentYear = 2026;
  settings.includeEvents = 0;
  Options options;
  chart::Chart chart;
  const chart::BuildOutcome outcome = chart::BuildChart(
      {family, work, m.screen, settings, options, chart::WalkBound::kChartFull, nullptr, nullptr},
      chart);
  work.CloseAndDelete();
  EXPECT_EQ(outcome.kind, chart::BuildOutcome::kDrawn);
  std::string text;
  for (int row = 1; row <= chart.R; ++row) text += chart.rows.Row(row) + "\n";
  return text;
}

TEST(DatabaseReplaced, ARunningChartShowsTheOldFamilyWholeAndANewStartTheNew) {
  platform::TestPlatform m;
  const std::string dir = m.dir().string();
  const std::string old_family = dir + "/old.ged", new_family = dir + "/new.ged";
  WriteFamily(old_family, 3000, "Old", 0);
  WriteFamily(new_family, 3000, "New", 7);
  ASSERT_EQ(Finish(StartImport(old_family, dir, false)), 0);

  WordTable words;
  database::Database running({m.screen, m.keyboard, m.clock, *m.dos, *m.records}, words);
  running.OpenDatabase();
  chart::DatabaseFamily family(running);
  const std::string before = ChartOf(m, family);
  ASSERT_NE(before.find("Old1"), std::string::npos);

  // Charts while the other process builds the new files and renames them into place, and
  // after it has.
  const pid_t import = StartImport(new_family, dir, true);
  int charts = 0;
  int status = -1;
  for (;;) {
    const pid_t done = ::waitpid(import, &status, WNOHANG);
    EXPECT_EQ(ChartOf(m, family), before) << "chart " << charts;
    ++charts;
    if (done == import) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ChartOf(m, family), before);
  EXPECT_EQ(m.screen.Snapshot().find("STAT="), std::string::npos) << m.screen.Snapshot();
  EXPECT_EQ(m.screen.Beeps(), 0);

  // A program started now opens the new files.
  database::Database started({m.screen, m.keyboard, m.clock, *m.dos, *m.records}, words);
  started.OpenDatabase();
  chart::DatabaseFamily new_family_reader(started);
  const std::string after = ChartOf(m, new_family_reader);
  EXPECT_NE(after.find("New1"), std::string::npos);
  EXPECT_EQ(after.find("Old"), std::string::npos);
  EXPECT_GT(charts, 1);
}

}  // namespace
}  // namespace zt
