// zt-chart's PERSON as a user types it, run as a program on folders zt-setup made: a table of
// answers on the demo family, each with the people it must find, told by their stored names
// (not by the search); names in several scripts; what "nobody found" says; and a folder
// without the store of original spellings, which charts as one with it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/record_layouts.h"
#include "fileutil/word_table.h"
#include "platform/cp437.h"
#include "platform/testing/test_platform.h"
#include "platform/text.h"
#include "render/chart_session.h"
#include "setup/setup.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

struct ChartRun {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// zt-chart on the folder, PERSON given as one argument (UTF-8, no single quote in it).
ChartRun Chart(const fs::path& dir, const std::string& person, const std::string& more = "") {
  const fs::path out = dir.parent_path() / "chart.out", err = dir.parent_path() / "chart.err";
  const std::string command = std::string("'") + ZT_CHART_BIN + "' --dir '" + dir.string() + "' '" +
                              person + "' -o - --format csv " + more + " >'" + out.string() +
                              "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  ChartRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

// The people a run found: the one charted (its csv's first row), or those it listed.
std::set<std::int32_t> Found(const ChartRun& run) {
  std::set<std::int32_t> codes;
  if (run.status == 0) {
    const std::size_t row = run.out.find("\nperson,");
    if (row != std::string::npos) codes.insert(std::atoi(run.out.c_str() + row + 8));
    return codes;
  }
  if (run.status != 2) return codes;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ", 0) == 0) codes.insert(std::atoi(line.c_str()));
  }
  return codes;
}

// A working folder as zt-setup makes it, the GEDCOM file imported into it.
fs::path FolderFrom(platform::TestPlatform& m, const std::string& ged) {
  const fs::path dir = m.dir() / "family";
  std::ostringstream out, err;
  EXPECT_EQ(setup::RunSetup({dir.string(), "--import", ged}, out, err), 0) << err.str();
  return dir;
}

// Every stored person: code and name (CP437, trailing blanks off) and reference.
struct Stored {
  std::int32_t code;
  std::string name, reference;
};
std::vector<Stored> StoredPeople(platform::TestPlatform& m) {
  WordTable words{std::vector<std::string>(70, "")};
  database::Database db({m.screen, m.keyboard, m.clock, m.platform().dos, *m.records}, words);
  db.DataPath = "family\\";
  db.ReadOnly = true;
  db.OpenDatabase();
  db.ReadLastPerson();
  std::vector<Stored> people;
  for (std::int32_t code = db.XCODE; code >= 1; --code) {
    db.XCODE = code;
    db.ReadPerson();
    if (db.STAT != 0) continue;
    people.push_back({code, TrimRight(db.PersonRecord.Get(database::Person::name)),
                      TrimRight(db.PersonRecord.Get(database::Person::reference))});
  }
  db.CloseDatabase();
  return people;
}

std::set<std::int32_t> Whose(const std::vector<Stored>& people,
                             const std::function<bool(const Stored&)>& rule) {
  std::set<std::int32_t> codes;
  for (const Stored& p : people) {
    if (rule(p)) codes.insert(p.code);
  }
  return codes;
}

// Stored names by a word after the first (the surname, a suffix may follow), their first
// word, or their reference (CP437).
std::function<bool(const Stored&)> Surname(std::string word) {
  return [word](const Stored& p) {
    const std::string name = p.name + " ";
    return name.find(" " + word + " ") != std::string::npos;
  };
}
std::function<bool(const Stored&)> Given(std::string word) {
  return [word](const Stored& p) { return p.name.rfind(word + " ", 0) == 0; };
}
std::function<bool(const Stored&)> Reference(std::string ref) {
  return [ref](const Stored& p) { return p.reference == ref; };
}

// The man page's examples and the spellings a user tries: each finds the people whose
// stored name is the one meant, whatever case, accents or German spelling it is typed in.
TEST(ZtChartSearch, EachAnswerFindsThePeopleOfItsStoredName) {
  platform::TestPlatform m;
  const fs::path dir = FolderFrom(m, std::string(ZT_DATA_DIR) + "/demo-family.ged");
  const std::vector<Stored> people = StoredPeople(m);
  ASSERT_GT(people.size(), 300u);
  const struct {
    const char* typed;
    std::function<bool(const Stored&)> finds;
  } cases[] = {
      {"? Müller", Surname("M\x81ller")},
      {"? MÜLLER", Surname("M\x81ller")},
      {"? muller", Surname("M\x81ller")},
      {"? mueller", Surname("M\x81ller")},
      {"? MUELLER", Surname("M\x81ller")},
      {"Émile ?", Given("\x90mile")},
      {"émile ?", Given("\x90mile")},
      {"EMILE ?", Given("\x90mile")},
      {"? schaefer", Surname("Sch\x84"
                             "fer")},
      {"? SCHÄFER", Surname("Sch\x84"
                            "fer")},
      {"? wałęsa", Surname("Walesa")},
      {"? WAŁĘSA", Surname("Walesa")},
      {"? lefevre", Surname("Lef\x8Avre")},
      {"? garcia", Surname("Garc\xA1"
                           "a")},
      {"helene ?", Given("H\x82l\x8Ane")},
      {"smith", Surname("Smith")},  // a bare word: as a surname
      {"ROOT", Reference("ROOT")},  // then as a reference
      {"I2", Reference("I2")},
      {"vdb-016", Reference("VDB-016")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::set<std::int32_t> want = Whose(people, c.finds);
    ASSERT_FALSE(want.empty());
    const ChartRun run = Chart(dir, c.typed);
    EXPECT_EQ(run.status, want.size() == 1 ? 0 : 2) << run.err;
    EXPECT_EQ(Found(run), want) << run.err;
  }
  // The man page's example with --first: the first of the van der Bergs listed, charted.
  const ChartRun all = Chart(dir, "? van der berg");
  const std::size_t listed = all.err.find("\n  ");
  ASSERT_NE(listed, std::string::npos) << all.err;
  const ChartRun first = Chart(dir, "? van der berg", "--first");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Found(first), std::set<std::int32_t>{std::atoi(all.err.c_str() + listed + 3)});
}

TEST(ZtChartSearch, NobodyFoundSaysHowItWasTriedAndNamesTheClosest) {
  platform::TestPlatform m;
  const fs::path dir = FolderFrom(m, std::string(ZT_DATA_DIR) + "/demo-family.ged");
  const struct {
    const char* typed;
    const char* says;
  } cases[] = {
      {"smyth",
       "nobody found for \"smyth\" (tried as a name, as a surname \"? smyth\" and as a reference "
       "\"/smyth\", in any letter case, with or without accents); the closest names: "},
      {"? mülr",
       "(tried as a surname, in any letter case, with or without accents); the closest "
       "names: "},
      {"/VDB-1234", "(tried as a reference, in any letter case); the closest names: "},
      {"? zzyzx", "; no name in the database is close to it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const ChartRun run = Chart(dir, c.typed);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_NE(Chart(dir, "smyth").err.find("Anna Smith (130), "), std::string::npos);
  EXPECT_NE(Chart(dir, "? mülr").err.find("Anna Müller (112), "), std::string::npos);
}

// Names the import transliterated are found by their own script, and by their Latin letters.
TEST(ZtChartSearch, ANameInAnyScriptIsFoundAsTheImportWroteIt) {
  platform::TestPlatform m;
  m.WriteFile("scripts.ged",
              "0 HEAD\n1 CHAR UTF-8\n"
              "0 @I1@ INDI\n1 NAME Пётр /Орлов/\n1 BIRT\n2 DATE 1900\n2 PLAC Москва\n1 FAMC @F1@\n"
              "0 @I2@ INDI\n1 NAME Γιώργος /Παπαδόπουλος/\n1 BIRT\n2 DATE 1870\n"
              "0 @I3@ INDI\n1 NAME Agnieszka /Wałęsa/\n1 BIRT\n2 DATE 1872\n2 PLAC Łódź\n"
              "0 @I4@ INDI\n1 NAME 太郎 /山本/\n1 BIRT\n2 DATE 1950\n"
              "0 @I5@ INDI\n1 NAME Maria Anna Theresia Josepha Walburga "
              "/von Hohenzollern-Sigmaringen/\n1 BIRT\n2 DATE 1800\n"
              "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n0 TRLR\n");
  const fs::path dir = FolderFrom(m, (m.dir() / "scripts.ged").string());
  const struct {
    const char* typed;
    std::int32_t finds;
  } cases[] = {
      {"? Орлов", 1},        {"? ОРЛОВ", 1},    {"? orlov", 1},
      {"Пётр ?", 1},         {"петр орлов", 1}, {"Γιώργος ?", 2},
      {"? papadopoulos", 2}, {"? wałęsa", 3},   {"? Walesa", 3},
      {"? 山本", 4},         {"太郎 ?", 4},     {"? von hohenzollern-sigmaringen", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const ChartRun run = Chart(dir, c.typed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Found(run), std::set<std::int32_t>{c.finds}) << run.err;
  }
}

// The store of original spellings is only ever an addition: without it (a folder imported
// before it, or written by another program) the chart is the same chart.
TEST(ZtChartSearch, AFolderWithoutTheStoreChartsAsWithIt) {
  platform::TestPlatform m;
  const fs::path dir = FolderFrom(m, std::string(ZT_DATA_DIR) + "/demo-family.ged");
  ASSERT_TRUE(fs::exists(dir / database::kSpellingFileName));
  const ChartRun with = Chart(dir, "? wałęsa", "--first");
  render::SessionRequest request;
  request.dir = dir.string();
  request.person = "1";
  const render::DrawnChart drawn = render::DrawBatchChart(request);
  ASSERT_TRUE(fs::remove(dir / database::kSpellingFileName));
  const ChartRun without = Chart(dir, "? wałęsa", "--first");
  EXPECT_EQ(without.status, 0) << without.err;
  // The same person and rows; only the names are their records' own.
  EXPECT_EQ(Found(without), Found(with));
  EXPECT_NE(with.out.find("Wałęsa"), std::string::npos) << with.out;
  EXPECT_EQ(without.out.find("ł"), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("Walesa"), std::string::npos) << without.out;
  EXPECT_EQ(std::count(without.out.begin(), without.out.end(), '\n'),
            std::count(with.out.begin(), with.out.end(), '\n'));
  const render::DrawnChart bare = render::DrawBatchChart(request);
  EXPECT_EQ(bare.chart.rows.RowCount(), drawn.chart.rows.RowCount());
  for (int r = 1; r <= drawn.chart.rows.RowCount(); ++r) {
    EXPECT_EQ(bare.chart.rows.Row(r), drawn.chart.rows.Row(r)) << r;
  }
  EXPECT_EQ(bare.personName, drawn.personName);
}

}  // namespace
}  // namespace zt
