// zt-chart against zt-timeline: the same working folder charted by the batch entry and by the
// whole interactive program over the test machine, whose file output must be the very bytes
// of zt-chart's CP437 text; and zt-chart as a user runs it (exit statuses, messages, a working
// folder left as it was, no half-written output).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "database/record_writer.h"
#include "gedcom/import.h"
#include "platform/host_files.h"
#include "platform/system_clock.h"
#include "platform/testing/test_platform.h"
#include "preview/escp_interpreter.h"
#include "render/chart_checks.h"
#include "render/chart_formats.h"
#include "render/chart_options.h"
#include "render/chart_session.h"
#include "render/font_cache_leaks.h"  // the PDF a printer gets is drawn here
#include "render/table_chart.h"
#include "render/text_chart.h"
#include "setup/setup.h"
#include "shell/program.h"
#include "support/fixtures.h"

namespace zt {
namespace {

namespace fs = std::filesystem;
using testing_support::StandardOptions;
using testing_support::WriteWorkingFolder;

// The answers of one chart, as typed at zt-timeline's prompts and given to zt-chart.
struct Answers {
  std::string person = "1";
  chart::ChartAnswers chart;
  int width = 80;
};

// A working folder for both programs: the shipped word table, options with file A as the
// destination and the given line-end choice.
void WriteFolder(platform::TestPlatform& m, int line_end_choice) {
  WriteWorkingFolder(
      m, StandardOptions().Short(180, "  A").Short(40, "  " + std::to_string(line_end_choice)));
  m.WriteFile("LANGUAGE.ZTG", setup::LanguageFileBytes());
  m.clock.date = platform::SystemDate();  // both programs chart the same current year
}

// Runs zt-timeline once: the offered file name, the person, the five answers, regular print
// unchanged (no printer codes), margin 0, strips of `width`; then stops. Returns the file.
std::string TimelineFile(platform::TestPlatform& m, const Answers& a) {
  std::set<fs::path> before;
  for (const auto& entry : fs::directory_iterator(m.dir())) before.insert(entry.path());
  m.keyboard.PushKeys("{Enter}");
  m.keyboard.PushKeys(a.person + "{Enter}");
  // A small family: five characters of a number are read.
  if (chart::IsNameAnswer(a.person, 0)) m.keyboard.PushKeys("{F10}");  // the only match shown
  for (const std::string* answer : {&a.chart.nameStyle, &a.chart.showYears, &a.chart.showDots,
                                    &a.chart.yearsPerSpace, &a.chart.includeEvents}) {
    m.keyboard.PushKeys(*answer + "{Enter}");
  }
  m.keyboard.PushKeys("1{Enter}U{Enter}0{Enter}" + std::to_string(a.width) + " {Enter}");
  m.keyboard.PushKeys("S{Enter}");
  Program program(m.platform());
  EXPECT_EQ(program.Run(), 0) << m.screen.Snapshot();
  EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
  std::string written;
  for (const auto& entry : fs::directory_iterator(m.dir())) {
    if (before.count(entry.path()) || entry.path().extension() != ".TXT") continue;
    if (entry.path().filename() == "ZTAUDIT.TXT") continue;
    EXPECT_TRUE(written.empty()) << "a second new file " << entry.path();
    written = m.ReadFile(entry.path().filename().string());
  }
  EXPECT_FALSE(written.empty()) << m.screen.Snapshot();
  return written;
}

render::DrawnChart BatchChart(platform::TestPlatform& m, const Answers& a) {
  render::SessionRequest request;
  request.dir = m.dir().string();
  request.person = a.person;
  request.answers = a.chart;
  request.rows = chart::kChartRowCount;  // the interactive chart's rows
  request.scaleOfEveryYear = true;       // as zt-timeline draws it
  return render::DrawBatchChart(request);
}

// The folder's entries with their sizes and contents' hashes, to see that nothing changed.
std::map<std::string, std::string> FolderState(const fs::path& dir) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    state[entry.path().filename().string()] = std::to_string(std::hash<std::string>{}(bytes.str()));
  }
  return state;
}

void ImportDemoFamily(platform::TestPlatform& m) {
  gedcom::ImportRequest request;
  request.gedcom_path = std::string(ZT_DATA_DIR) + "/demo-family.ged";
  request.data_dir = m.dir().string();
  request.replace = true;
  const gedcom::ImportResult imported = gedcom::ImportGedcom(request);
  ASSERT_EQ(imported.status, gedcom::ImportStatus::kOk) << imported.message;
  m.WriteFile("ZTEVENTS.TXT", setup::EventsFileBytes());
}

TEST(ZtChartAgainstTimeline, DemoFamilyBytesEqualTheFileOfTheSameAnswers) {
  struct Case {
    const char* person;
    const char* style;
    const char* years;
    const char* dots;
    const char* scale;
    const char* events;
    int width;
    int line_end;
  };
  const Case cases[] = {
      {"1", "2", "Y", "Y", "3", "Y", 80, 0},  {"1", "1", "N", "N", "1", "N", 132, 1},
      {"6", "2", "N", "Y", "2", "Y", 10, 2},  {"/VDB-016", "1", "Y", "N", "3", "Y", 500, 3},
      {"12", "2", "Y", "Y", "1", "Y", 75, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("person ") + c.person + " width " + std::to_string(c.width));
    platform::TestPlatform m;
    WriteFolder(m, c.line_end);
    ImportDemoFamily(m);
    Answers a;
    a.person = c.person;
    a.chart = {c.style, c.years, c.dots, c.scale, c.events};
    a.width = c.width;
    const auto state = FolderState(m.dir());
    const render::DrawnChart drawn = BatchChart(m, a);
    EXPECT_EQ(FolderState(m.dir()), state) << "zt-chart changed the working folder";
    const std::string batch = render::TextChart(drawn, a.width, true);
    EXPECT_EQ(batch, TimelineFile(m, a));
  }
}

// Random families: dates plain, estimated, missing or odd; christenings; unknown names;
// parents shared along several lines; an events file with lines in and out of the scale.
void WriteRandomFamily(platform::TestPlatform& m, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int people = 3 + pick(60);
  database::RecordWriter writer(*m.records, "");
  ASSERT_EQ(writer.Open(), 0);
  const char* qualifiers[] = {"", "", "", "abt ", "bef ", "aft ", "est ", "cal "};
  const char* names[] = {"Anna Berg", "Karl Lind",      "Émile Müller",
                         "*UNKNOWN",  "Zoë de Vries",   "Maria Anna von Hohenzollern-Sigmaringen",
                         "Jan",       "O'Brien, Ingrid"};
  int marriages = 0;
  for (int code = 1; code <= people; ++code) {
    database::PersonFields f;
    f.code = code;
    f.name = names[pick(8)];
    const int born = 1500 + pick(520);
    if (pick(6) != 0) f.birthDate = std::string(qualifiers[pick(8)]) + std::to_string(born);
    // A christening, which the text chart leaves to the pictures and tables.
    if (pick(3) == 0) f.secondDate = std::string(qualifiers[pick(8)]) + std::to_string(born + 1);
    if (pick(3) != 0) f.deathDate = std::to_string(born + pick(100));
    if (pick(15) == 0) f.deathDate = "12 MAR 3100";
    if (code < people && pick(5) != 0) {
      // Parents among the later codes (older people), sometimes the same couple again.
      ++marriages;
      f.parentsMarriage = pick(4) == 0 && marriages > 1 ? 1 + pick(marriages - 1) : marriages;
      database::MarriageFields mf;
      mf.code = marriages;
      mf.husbandCode = pick(6) == 0 ? 0 : code + 1 + pick(people - code);
      mf.wifeCode = pick(6) == 0 ? 0 : code + 1 + pick(people - code);
      ASSERT_EQ(writer.AddMarriage(mf), 0);
    }
    ASSERT_EQ(writer.AddPerson(f), 0);
  }
  ASSERT_EQ(writer.Close(), 0);
  std::string events;
  for (int i = pick(8); i > 0; --i) {
    const int start = 1400 + pick(650);
    events += std::to_string(start) + " " + std::to_string(start + pick(60)) + " Event " +
              std::to_string(i) + "\r\n";
  }
  m.WriteFile("ZTEVENTS.TXT", events);
}

TEST(ZtChartAgainstTimeline, RandomFamiliesBytesEqualTheFileOfTheSameAnswers) {
  std::mt19937 rng(20261224);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    platform::TestPlatform m;
    WriteFolder(m, pick(4));
    WriteRandomFamily(m, rng);
    Answers a;
    a.chart = {pick(2) ? "1" : "2", pick(2) ? "Y" : "N", pick(2) ? "Y" : "N",
               std::to_string(1 + pick(3)), pick(2) ? "Y" : "N"};
    a.width = 10 + pick(300);
    render::DrawnChart drawn;
    try {
      drawn = BatchChart(m, a);
    } catch (const render::ChartFailure& failure) {
      // A family without a single year has no chart in either program.
      EXPECT_NE(std::string(failure.what()).find("NO DATES TO PLOT"), std::string::npos)
          << failure.what();
      continue;
    }
    EXPECT_EQ(render::TextChart(drawn, a.width, true), TimelineFile(m, a));
  }
}

// A parent whose death the file records without a year (1 DEAT Y) is not living: no arrow to
// this year in the text, "no" in the tables; the other parent, with no death, runs on.
TEST(ZtChartTables, ADeathWithoutAYearIsNotLiving) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  m.WriteFile("in.ged",
              "0 HEAD\n1 CHAR UTF-8\n"
              "0 @I1@ INDI\n1 NAME Ann /Dale/\n1 BIRT\n2 DATE 1980\n1 FAMC @F1@\n"
              "0 @I2@ INDI\n1 NAME Tom /Dale/\n1 BIRT\n2 DATE 1950\n1 DEAT Y\n1 FAMS @F1@\n"
              "0 @I3@ INDI\n1 NAME Tina /Dale/\n1 BIRT\n2 DATE 1952\n1 FAMS @F1@\n"
              "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n0 TRLR\n");
  gedcom::ImportRequest request;
  request.gedcom_path = (m.dir() / "in.ged").string();
  request.data_dir = m.dir().string();
  request.replace = true;
  ASSERT_EQ(gedcom::ImportGedcom(request).status, gedcom::ImportStatus::kOk);
  const render::DrawnChart drawn = BatchChart(m, Answers{});
  std::map<std::string, bool> living;
  for (const render::ChartEntry& e : drawn.entries) living[e.source.label] = e.living;
  const std::string csv = render::CsvChart(drawn);
  ASSERT_EQ(living.size(), 3u) << csv;
  for (const auto& [label, alive] : living) {
    EXPECT_EQ(alive, label.find("Tom") == std::string::npos) << label << "\n" << csv;
  }
  EXPECT_NE(csv.find(",dead,"), std::string::npos) << csv;
}

// The tables hold one record per drawn row, persons with their codes and numbers as walked.
TEST(ZtChartTables, OneRecordPerChartRow) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const render::DrawnChart drawn = BatchChart(m, Answers{});
  ASSERT_FALSE(drawn.entries.empty());
  int drawn_rows = 0;
  for (int r = 3; r <= drawn.chart.R; ++r) {
    const std::string& row = drawn.chart.rows.Row(r);
    // A drawn row has something besides the dots of the scale.
    drawn_rows += row.find_first_not_of(" .") != std::string::npos;
  }
  EXPECT_EQ(static_cast<int>(drawn.entries.size()), drawn_rows);
  const std::string csv = render::CsvChart(drawn);
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "kind,code,number,generation,name,birth,death,start_year,end_year,living,relation\r");
  // One record per row, then the chart's title, how it shows the living and (200 rows being
  // too few for the demo family) the word on what was left out, each a record of its own kind.
  std::size_t records = 0;
  std::string last;
  while (std::getline(lines, line)) {
    ++records;
    last = line;
  }
  EXPECT_EQ(records, drawn.entries.size() + 3);
  EXPECT_EQ(last, "note,,,," + render::CutNote(drawn) + ",,,,,,\r");
  EXPECT_NE(render::CutNote(drawn).find(" ancestors shown (generations 0-"), std::string::npos);
  EXPECT_NE(render::JsonChart(drawn).find("\"left_out\": \"" + render::CutNote(drawn) + "\""),
            std::string::npos);
  const render::ChartEntry& root = drawn.entries.front();
  EXPECT_EQ(root.source.number, 1);
  EXPECT_EQ(root.generation, 0);
  EXPECT_EQ(root.source.code, 1);
  EXPECT_NE(csv.find("person,1,1,0,Emma Zoë van der Berg,14 FEB 2001,,2001,,yes"),
            std::string::npos)
      << csv;
  for (const render::ChartEntry& e : drawn.entries) {
    if (e.source.kind != chart::RowSource::Kind::kPerson) continue;
    EXPECT_EQ(e.generation, std::bit_width(static_cast<unsigned>(e.source.number)) - 1);
    // The row shows the person's name where the row rule put it.
    EXPECT_NE(drawn.chart.rows.Row(e.source.row).find(e.source.label), std::string::npos);
  }
  const std::string json = render::JsonChart(drawn);
  EXPECT_EQ(json.find("\"rows\": ["), json.find("\"rows\""));
  EXPECT_NE(json.find("{\"kind\": \"person\", \"code\": 1, \"number\": 1, \"generation\": 0, "
                      "\"name\": \"Emma Zoë van der Berg\""),
            std::string::npos);
}

// --rows: a chart of more rows than the interactive 200 goes on with the same walk, so its
// first rows are the interactive chart's.
TEST(ZtChartRows, MoreRowsContinueTheSameChart) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  {
    // Ten generations, every ancestor known: person n has the parents 2n and 2n + 1.
    database::RecordWriter writer(*m.records, "");
    ASSERT_EQ(writer.Open(), 0);
    for (std::int32_t n = 1; n < 1024; ++n) {
      const int generation = std::bit_width(static_cast<unsigned>(n)) - 1;
      database::PersonFields p;
      p.code = n;
      p.name = "Person " + std::to_string(n);
      p.birthDate = std::to_string(2000 - 25 * generation - static_cast<int>(n % 7));
      p.deathDate = std::to_string(2060 - 25 * generation - static_cast<int>(n % 11));
      p.parentsMarriage = n < 512 ? n : 0;
      ASSERT_EQ(writer.AddPerson(p), 0);
      if (n < 512) {
        ASSERT_EQ(writer.AddMarriage({.code = n, .husbandCode = 2 * n, .wifeCode = 2 * n + 1}), 0);
      }
    }
    ASSERT_EQ(writer.Close(), 0);
  }
  render::SessionRequest request;
  request.dir = m.dir().string();
  request.person = "1";
  request.answers.includeEvents = "N";
  const render::DrawnChart whole = render::DrawBatchChart(request);  // as many rows as needed
  request.rows = chart::kChartRowCount;
  const render::DrawnChart screen = render::DrawBatchChart(request);
  request.rows = 600;
  const render::DrawnChart more = render::DrawBatchChart(request);
  request.rows = 10000;
  const render::DrawnChart all = render::DrawBatchChart(request);
  EXPECT_EQ(screen.chart.R, 199);
  // A chart cut short says by how much; the whole one says nothing.
  EXPECT_EQ(render::CutNote(screen), std::to_string(screen.entries.size()) +
                                         " of 1023 ancestors shown (generations 0-7 of 0-9)");
  EXPECT_EQ(render::CutNote(more).find(std::to_string(more.entries.size()) + " of 1023"), 0u);
  EXPECT_EQ(render::CutNote(all), "");
  EXPECT_EQ(whole.entries.size(), all.entries.size());
  EXPECT_EQ(whole.chart.R, all.chart.R);
  EXPECT_EQ(whole.chart.rows.RowCount(), whole.chart.R + 1);
  EXPECT_EQ(more.chart.R, 599);
  ASSERT_GT(more.entries.size(), screen.entries.size());
  for (std::size_t i = 0; i < screen.entries.size(); ++i) {
    EXPECT_EQ(more.entries[i].source.number, screen.entries[i].source.number) << i;
    EXPECT_EQ(more.entries[i].source.row, screen.entries[i].source.row) << i;
  }
  // Every one of the 1023 fits in 10,000 rows, in the order of their numbers, below the two
  // scale rows and with a blank row before each generation above the first.
  ASSERT_EQ(all.entries.size(), 1023u);
  for (std::size_t i = 0; i < all.entries.size(); ++i) {
    EXPECT_EQ(all.entries[i].source.number, static_cast<std::int32_t>(i + 1));
  }
  EXPECT_EQ(all.chart.R, 2 + 9 + 1023);
}

// A pedigree by ancestor numbers: person n (its code) has the parents 2n and 2n + 1 where
// they are given.
struct Ancestor {
  std::int32_t number;
  const char* birth;
  const char* death;
};

void WritePedigree(platform::TestPlatform& m, const std::vector<Ancestor>& ancestors) {
  std::set<std::int32_t> numbers;
  for (const Ancestor& a : ancestors) numbers.insert(a.number);
  database::RecordWriter writer(*m.records, "");
  ASSERT_EQ(writer.Open(), 0);
  for (const Ancestor& a : ancestors) {
    const bool parents = numbers.count(2 * a.number) + numbers.count(2 * a.number + 1) > 0;
    database::PersonFields p;
    p.code = a.number;
    p.name = "Person " + std::to_string(a.number);
    p.birthDate = a.birth;
    p.deathDate = a.death;
    p.parentsMarriage = parents ? a.number : 0;
    ASSERT_EQ(writer.AddPerson(p), 0);
    if (parents) {
      database::MarriageFields mf;
      mf.code = a.number;
      mf.husbandCode = numbers.count(2 * a.number) ? 2 * a.number : 0;
      mf.wifeCode = numbers.count(2 * a.number + 1) ? 2 * a.number + 1 : 0;
      ASSERT_EQ(writer.AddMarriage(mf), 0);
    }
  }
  ASSERT_EQ(writer.Close(), 0);
}

// A year no life can hold does not stretch the scale: it is left out, drawn at the edge of
// the scale, and named by the checks; the scale of every year is zt-timeline's.
TEST(ZtChartScale, AnImpossibleYearIsLeftOutOfTheScale) {
  using Which = chart::PersonYear::Which;
  using Kind = chart::RowMark::Kind;
  struct Case {
    const char* what;
    std::vector<Ancestor> family;
    std::set<chart::PersonYear> wrong;
    int firstYear, lastYear;    // of the scale drawn without them
    int everyFirst, everyLast;  // of the scale of every year
    Kind edge;                  // how the first wrong year's row is drawn
  } cases[] = {
      {"a birth written 1220 in a family of the 1800s",
       {{1, "1880", "1950"},
        {2, "1850", "1920"},
        {3, "1855", "1930"},
        {4, "1220", "1890"},
        {5, "1822", "1880"}},
       {{4, Which::kBirth}},
       1822 - 15,
       1950 + 15,
       1220 - 15,
       1950 + 15,
       Kind::kBeforeScale},
      {"a death in a year still to come",
       {{1, "1880", "1950"}, {2, "1850", "2031"}, {3, "1855", "1930"}},
       {{2, Which::kDeath}},
       1850 - 15,
       1950 + 15,
       1850 - 15,
       2039,
       Kind::kAfterScale},
      {"a root born before its parents",
       {{1, "1300", ""}, {2, "1820", "1890"}, {3, "1825", "1899"}, {4, "1790", "1850"}},
       {{1, Which::kBirth}},
       1790 - 15,
       1899 + 15,
       1300 - 15,
       1899 + 15,
       Kind::kBeforeScale},
      {"a life of 190 years whose birth its child bears out: the death",
       {{1, "1830", "1900"}, {2, "1800", "1990"}},
       {{2, Which::kDeath}},
       1800 - 15,
       1900 + 15,
       1800 - 15,
       1990 + 15,
       Kind::kAfterScale},
      {"a line that skips undated generations is no wrong year",
       {{1, "1990", ""},
        {2, "", ""},
        {4, "", ""},
        {8, "", ""},
        {16, "", ""},
        {32, "", ""},
        {64, "", ""},
        {128, "1760", "1820"}},
       {},
       1760 - 15,
       2039,
       1760 - 15,
       2039,
       Kind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TestPlatform m;
    WriteFolder(m, 0);
    WritePedigree(m, c.family);
    render::SessionRequest request;
    request.dir = m.dir().string();
    request.person = "1";
    request.answers.includeEvents = "N";
    request.today = "06-15-2026";
    const render::DrawnChart drawn = render::DrawBatchChart(request);
    EXPECT_EQ(drawn.leftOutYears, c.wrong);
    EXPECT_EQ(drawn.scale.firstYear, c.firstYear);
    EXPECT_EQ(drawn.scale.lastYear, c.lastYear);
    // The checks name each wrong year, on its person's row.
    std::set<chart::PersonYear> named;
    for (const render::ChartWarning& w : render::CheckChart(drawn)) {
      if (!w.impossible) continue;
      named.insert(w.year);
      EXPECT_NE(w.text.find(" is left out of the scale"), std::string::npos) << w.text;
      const auto row = std::find_if(drawn.entries.begin(), drawn.entries.end(),
                                    [&](const auto& e) { return e.source.row == w.row; });
      ASSERT_NE(row, drawn.entries.end());
      EXPECT_EQ(row->source.code, w.year.code);
    }
    EXPECT_EQ(named, c.wrong);
    if (!c.wrong.empty()) {
      const chart::PersonYear& first = *c.wrong.begin();
      for (const render::ChartEntry& e : drawn.entries) {
        if (e.source.code != first.code) continue;
        const chart::RowMark& mark = first.which == Which::kBirth ? e.source.start : e.source.end;
        EXPECT_EQ(mark.kind, c.edge);
      }
    }
    request.scaleOfEveryYear = true;
    const render::DrawnChart every = render::DrawBatchChart(request);
    EXPECT_TRUE(every.leftOutYears.empty());
    EXPECT_EQ(every.scale.firstYear, c.everyFirst);
    EXPECT_EQ(every.scale.lastYear, c.everyLast);
  }
}

std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// zt-chart run as a program.
struct ProgramRun {
  int status = -1;
  std::string out, err;
};

ProgramRun RunChart(const fs::path& cwd, const std::string& args, const std::string& env = "") {
  const fs::path out = cwd / ".." / (cwd.filename().string() + ".out");
  const fs::path err = cwd / ".." / (cwd.filename().string() + ".err");
  const std::string command = "cd '" + cwd.string() + "' && " + env + " '" + ZT_CHART_BIN + "' " +
                              args + " >'" + out.string() + "' 2>'" + err.string() + "'";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  run.out = slurp(out);
  run.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// On standard error: one line for the wrong years, or with --check the list.
TEST(ZtChartProgram, WrongDatesAreToldInOneLine) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  WritePedigree(m, {{1, "1880", "1950"},
                    {2, "1850", "1920"},
                    {3, "1300", "1930"},
                    {4, "1220", ""},
                    {5, "1822", "1880"}});
  const ProgramRun plain = RunChart(m.dir(), "1 --no-events --format svg -o -");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "zt-chart: 2 dates look wrong: --check lists them\n");
  // Each marked on its row with its reason, nothing else.
  EXPECT_NE(plain.out.find("\u26a0 Person 4 (4): born in 1220, 630 years before Person 2 (2), "
                           "born 1850, 1 generation later; 1220 is left out of the scale"),
            std::string::npos)
      << plain.out;
  EXPECT_NE(plain.out.find("\u26a0 Person 3 (3): lived 630 years (1300-1930)"), std::string::npos);
  const ProgramRun check = RunChart(m.dir(), "1 --no-events --check --format svg -o -");
  EXPECT_EQ(check.err.find("look wrong"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("zt-chart: check: Person 4 (4): born in 1220"), std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("zt-chart: check: Person 3 (3): lived 630 years (1300-1930); 1300 is "
                           "left out of the scale"),
            std::string::npos)
      << check.err;
}

TEST(ZtChartProgram, ExitStatusesAndMessages) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const fs::path dir = m.dir();
  struct Case {
    std::string args;
    int status;
    std::string says;  // in standard error (standard output for --help)
  };
  const Case cases[] = {
      {"--help", 0, "Usage: zt-chart"},
      {"", 2, "no PERSON given"},
      {"1", 2, "no output given"},
      {"1 -o x.doc", 2, "is not known"},
      {"1 -o - --scale 4", 2, "--scale is 1, 2 or 3"},
      {"1 -o - --bogus", 2, "unknown option --bogus"},
      {"1 2 -o -", 2, "one PERSON only"},
      {"'? van der berg' -o -", 2, "several people match"},
      {"999 -o -", 1, "there is no person 999"},
      {"'nobody here' -o -", 1, "nobody found"},
      {"1 -o - --dir /nonexistent", 1, "is not a folder"},
      {"1 -o - --events /nonexistent/ev.txt", 1, "cannot read the events file"},
      {"1 -o /nonexistent/chart.txt", 1, "cannot"},
      {"1 -o ZTPERSON.DT5 --format csv", 1, "is a file the chart is read from"},
      {"1 -o ZTEVENTS.TXT", 1, "is a file the chart is read from"},
  };
  const auto state = FolderState(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = RunChart(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((c.args == "--help" ? run.out : run.err).find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(FolderState(dir), state) << "zt-chart changed the working folder";

  // Several matches list code, name and dates; --first takes the first of them.
  const ProgramRun several = RunChart(dir, "'? van der berg' -o -");
  EXPECT_NE(several.err.find("  1  Emma Zoë van der Berg  (b. 14 FEB 2001)"), std::string::npos)
      << several.err;
  const ProgramRun first = RunChart(dir, "'? van der berg' --first -o - --format csv");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("kind,", 0), 0u);
}

// A folder the chart cannot be drawn from is named with what it lacks, and left as it was.
TEST(ZtChartProgram, AnIncompleteFolderSaysWhatIsMissing) {
  struct Case {
    const char* remove;   // a file taken away, or
    const char* replace;  // a file written over with a few bytes
    const char* says;
  };
  const Case cases[] = {
      {"LANGUAGE.ZTG", nullptr, "LANGUAGE.ZTG is missing"},
      {"ZTOPTION.DT5", nullptr, "ZTOPTION.DT5 is missing"},
      {nullptr, "ZTOPTION.DT5", "is not an options file"},
      {"ZTPERSON.DT5", nullptr, "ZTPERSON.DT5 is missing"},
      {nullptr, "ZTPERSON.DT5", "ZTPERSON.DT5 cannot be opened"},
      {"ZTMARR.DT5", nullptr, "ZTMARR.DT5 cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove ? c.remove : c.replace);
    platform::TestPlatform m;
    WriteFolder(m, 0);
    ImportDemoFamily(m);
    if (c.remove) fs::remove(m.dir() / c.remove);
    if (c.replace) m.WriteFile(c.replace, "not this file");
    const auto state = FolderState(m.dir());
    const ProgramRun run = RunChart(m.dir(), "1 -o -");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderState(m.dir()), state);
  }
}

TEST(ZtChartProgram, ASwitchLeftHalfWayIsChartedWhereItIsWholeAndNeverMoved) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  // The sets the switch is left between are of the five files alone: no store of spellings.
  fs::remove(m.dir() / database::kSpellingFileName);
  const std::string whole = RunChart(m.dir(), "1 -o - --format csv").out;
  // An import killed after moving two of the five files aside (the new set whole in its
  // folder), and one killed after moving all five aside whose new set was then damaged (the
  // old set whole in its folder).
  for (const bool keep_new : {true, false}) {
    SCOPED_TRACE(keep_new ? "new set kept" : "old set kept");
    const fs::path built = testing_support::LeaveSwitch(m.dir(), keep_new ? 2 : 5).built;
    if (!keep_new) fs::remove(built / "ZTMARR.DT5");
    {
      database::FolderLock import_running(m.dir().string(), 0);
      const ProgramRun busy = RunChart(m.dir(), "1 -o - --format csv");
      EXPECT_EQ(busy.status, 1);
      EXPECT_NE(busy.err.find("an import is moving the database files"), std::string::npos)
          << busy.err;
    }
    const auto before = FolderState(m.dir());
    const ProgramRun run = RunChart(m.dir(), "1 -o - --format csv");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, whole);
    EXPECT_EQ(FolderState(m.dir()), before);
    EXPECT_TRUE(fs::exists(m.dir() / database::kSwitchJournal));
    std::string error;
    EXPECT_EQ(database::RecoverLeftSwitch(m.dir().string(), error),
              keep_new ? database::SwitchCheck::kFinished : database::SwitchCheck::kUndone)
        << error;
  }
  // Killed once the new files began to come in, and an old file lost: the way out is named.
  fs::remove(testing_support::LeaveSwitch(m.dir(), 7).backup / "ZTMAIL.DT5");
  const ProgramRun scattered = RunChart(m.dir(), "1 -o - --format csv");
  EXPECT_EQ(scattered.status, 1);
  EXPECT_NE(scattered.err.find("zt-setup " + m.dir().string() + " --recover finishes or undoes it"),
            std::string::npos)
      << scattered.err;
}

TEST(ZtChartProgram, AFailedRunLeavesTheOutputFileAsItWas) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const fs::path out = m.dir() / "chart.txt";
  { std::ofstream(out) << "the old chart"; }
  EXPECT_EQ(RunChart(m.dir(), "999 -o chart.txt").status, 1);
  std::ifstream in(out);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "the old chart");
  // A good run replaces it whole, and leaves no file aside.
  const auto before = FolderState(m.dir());
  EXPECT_EQ(RunChart(m.dir(), "1 -o chart.txt --encoding cp437 --width 100 --rows 200").status, 0);
  EXPECT_EQ(FolderState(m.dir()).size(), before.size());
  std::ifstream again(out, std::ios::binary);
  std::string chart((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  Answers a;
  a.width = 100;
  EXPECT_EQ(chart, render::TextChart(BatchChart(m, a), 100, true));
}

TEST(ZtChartProgram, CheckWarnsOnStandardErrorAndMarksThePicture) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const ProgramRun run = RunChart(m.dir(), "1 --check --format svg -o -");
  EXPECT_EQ(run.status, 0) << run.err;
  // The demo family's cousins marry: Sarah Müller is an ancestor along two lines.
  const std::string collapse =
      "zt-chart: check: Sarah Müller (code 205) is an ancestor along 2 lines: numbers 3405, 3453";
  EXPECT_NE(run.err.find(collapse), std::string::npos) << run.err;
  std::size_t warned = 0;
  for (std::size_t at = run.err.find("check:"); at != std::string::npos;
       at = run.err.find("check:", at + 1)) {
    ++warned;
  }
  std::size_t marks = 0;
  for (std::size_t at = run.out.find("\u26a0"); at != std::string::npos;
       at = run.out.find("\u26a0", at + 1)) {
    ++marks;
  }
  EXPECT_GT(warned, 0u);
  // Each warning is in its row's hover text; rows are marked once each.
  EXPECT_GE(marks, warned);
  EXPECT_EQ(RunChart(m.dir(), "1 --format svg -o -").out.find("\u26a0"), std::string::npos);
}

// The pages of a PDF as cairo writes them (each page object once).
std::size_t PdfPages(const std::string& pdf) {
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// The PDF with its moment of making left out, so that two makings of one chart compare.
std::string Timeless(std::string pdf) {
  for (const char* key : {"/CreationDate (", "/ModDate ("}) {
    for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
      pdf.erase(at, pdf.find(')', at) - at);
    }
  }
  return pdf;
}

// zt-timeline printing to a queue that takes documents sends what zt-chart --print sends of
// the same person, answers and rows, titled for its person; a sideways print sends the sheets
// its printer stream draws, one page for each sheet the codes would have filled.
TEST(ZtChartAgainstTimeline, ADocumentPrinterGetsWhatZtChartPrints) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Short(180, "  P"));
  m.WriteFile("LANGUAGE.ZTG", setup::LanguageFileBytes());
  m.WriteFile("SIDEWAYS.DTA", setup::LetterFileBytes());
  m.clock.date = platform::SystemDate();
  ImportDemoFamily(m);
  Answers a;
  a.chart = {"1", "N", "N", "2", "N"};
  m.printers.queue = platform::QueueKind::kDocument;
  m.keyboard.PushKeys(a.person + "{Enter}");
  for (const std::string* answer : {&a.chart.nameStyle, &a.chart.showYears, &a.chart.showDots,
                                    &a.chart.yearsPerSpace, &a.chart.includeEvents}) {
    m.keyboard.PushKeys(*answer + "{Enter}");
  }
  m.keyboard.PushKeys("1{Enter}");  // regular print: no more questions
  // Again, sideways in compressed short letters; no key waits at any print line (the closing
  // prompt takes those left over), then stop.
  const auto sideways_keys = [](platform::TestKeyboard& keyboard) {
    keyboard.PushKeys("2{Enter}2{Enter}2{Enter}");
    for (int line = 0; line < 3000; ++line) keyboard.PushMouse({});
    keyboard.PushKeys("S{Enter}");
  };
  m.keyboard.PushKeys("T{Enter}" + a.person + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  sideways_keys(m.keyboard);
  {
    Program program(m.platform());
    EXPECT_EQ(program.Run(), 0) << m.screen.Snapshot();
  }
  EXPECT_TRUE(m.keyboard.Exhausted()) << m.screen.Snapshot();
  EXPECT_TRUE(m.printers.bytes[1].empty());
  ASSERT_EQ(m.printers.documents.size(), 2u) << m.screen.Snapshot();

  render::SessionRequest request;
  request.dir = m.dir().string();
  request.person = a.person;
  request.answers = a.chart;
  request.rows = chart::kChartRowCount;
  request.today = m.clock.Date();
  const render::DrawnChart drawn = render::DrawBatchChart(request);
  std::vector<render::ChartWarning> warnings = render::CheckChart(drawn);
  std::erase_if(warnings, [](const render::ChartWarning& w) { return !w.impossible; });
  const render::PrintedChart printed =
      render::ChartForPrinter(drawn, render::ChartArgs{}, warnings);
  const auto& chart = m.printers.documents[0];
  EXPECT_EQ(chart.title, "Ancestors of Emma Zo\u00eb van der Berg");
  EXPECT_EQ(chart.title, printed.title);
  EXPECT_EQ(chart.port, 1);
  EXPECT_EQ(Timeless(chart.pdf), Timeless(printed.pdf));

  // The same sideways print to a printer that takes its codes gives the sheets to count.
  platform::TestPlatform raw(m.dir());
  raw.clock.date = m.clock.date;
  raw.keyboard.PushKeys(a.person + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  sideways_keys(raw.keyboard);
  {
    Program program(raw.platform());
    EXPECT_EQ(program.Run(), 0) << raw.screen.Snapshot();
  }
  const std::size_t sheets = preview::Interpret(raw.printers.bytes[1]).pages.size();
  const auto& sideways = m.printers.documents[1];
  EXPECT_EQ(sideways.title, printed.title);
  EXPECT_EQ(sideways.pdf.rfind("%PDF-", 0), 0u);
  EXPECT_GT(sheets, 1u);
  EXPECT_EQ(PdfPages(sideways.pdf), sheets);
}

// --print hands the PDF to the spooler found on PATH, as a job its filters see (not raw).
// Without one, or when it refuses the job, the run fails and nothing is written: a PDF is never
// put into the printer-port file, where it would spoil the jobs zt-timeline printed there.
TEST(ZtChartProgram, PrintGoesToTheSpoolerOrFailsWritingNothing) {
  struct Case {
    const char* what;
    const char* lp;  // the stand-in spooler's script, or none on PATH
    std::string args;
    int status;
    std::string err;  // all of standard error
    bool spooled;
  } cases[] = {
      {"a spooler", "/bin/cat > \"$JOB\"", "1 --print", 0,
       "zt-chart: Sent to the printer spooler (lp).\n", true},
      {"no spooler", nullptr, "1 --print", 1,
       "zt-chart: no print spooler (lp or lpr) was found; write the chart with -o FILE.pdf\n",
       false},
      {"no spooler, with an output", nullptr, "1 --print -o chart.txt", 1,
       "zt-chart: no print spooler (lp or lpr) was found; write the chart with -o FILE.pdf\n",
       false},
      {"a spooler that refuses", "/bin/cat > /dev/null; exit 1", "1 --print -o chart.txt", 1,
       "zt-chart: the print spooler (lp) refused the chart; write the chart with -o FILE.pdf\n",
       false},
      // The spooler takes PDF: a picture in another format is written, never printed.
      {"a format it cannot print", "/bin/cat > \"$JOB\"", "1 --print --format png", 2,
       "zt-chart: --print sends the chart as a PDF, the format the print spooler takes: --format "
       "png cannot be printed (write it with -o FILE.png)\n(zt-chart --help lists the options)\n",
       false},
      {"pdf asked for", "/bin/cat > \"$JOB\"", "1 --print --format pdf", 0,
       "zt-chart: Sent to the printer spooler (lp).\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TestPlatform m;
    WriteFolder(m, 0);
    ImportDemoFamily(m);
    const fs::path bin = m.dir().parent_path() / (m.dir().filename().string() + ".bin");
    fs::create_directories(bin);
    if (c.lp) {
      std::ofstream(bin / "lp") << "#!/bin/sh\necho \"$@\" > \"$ARGS\"\n" << c.lp << "\n";
      fs::permissions(bin / "lp", fs::perms::owner_all);
    }
    const fs::path job = bin / "job", args = bin / "args";
    const auto state = FolderState(m.dir());
    const ProgramRun run = RunChart(
        m.dir(), c.args,
        "PATH='" + bin.string() + "' JOB='" + job.string() + "' ARGS='" + args.string() + "'");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    if (c.spooled) {
      // Titled for its chart, not "(stdin)".
      EXPECT_EQ(ReadHostFile(args), "-t Ancestors of Emma Zo\u00eb van der Berg -s\n");
      EXPECT_EQ(ReadHostFile(job).rfind("%PDF-", 0), 0u);
    }
    // No LPT1.PRN, no chart.txt: the working folder is as it was.
    EXPECT_EQ(FolderState(m.dir()), state);
    fs::remove_all(bin);
  }
}

// A working folder whose data folder is a folder of its own: every name the programs keep in
// either is refused as an output, in any case of letters, by any spelling of the folder and
// through a link, whether the file is there or not; other names are written.
TEST(ZtChartProgram, AnOutputNamingAFileOfTheWorkingFolderIsRefused) {
  platform::TestPlatform m;
  WriteWorkingFolder(m, StandardOptions().Short(180, "  A").Short(40, "  0").Long(13, "data"));
  m.WriteFile("LANGUAGE.ZTG", setup::LanguageFileBytes());
  m.WriteFile("SIDEWAYS.DTA", "letters");
  gedcom::ImportRequest request;
  request.gedcom_path = std::string(ZT_DATA_DIR) + "/demo-family.ged";
  request.data_dir = (m.dir() / "data").string();
  ASSERT_EQ(gedcom::ImportGedcom(request).status, gedcom::ImportStatus::kOk);
  fs::create_symlink("SIDEWAYS.DTA", m.dir() / "letters.txt");
  fs::create_symlink("data/ZTMARR.DT5", m.dir() / "marriages.txt");
  const std::string self = "../" + m.dir().filename().string();
  const std::string own = "is one of the files of the working folder or its data folder";
  const std::string read = "is a file the chart is read from";
  struct Case {
    std::string output;
    std::string says;  // empty: written
  } cases[] = {
      {"SIDEWAYS.DTA", own},
      {"sideways.dta", own},
      {"letters.txt", own},
      {".zt-import-switch", own},
      {"data/.zt-import-switch", own},
      {self + "/data/.ZT-Import-Switch", own},
      {"data/.zt-import-switch.tmp12-0", own},
      {"data/.zt-import-ab12cd", own},
      {"data/ztimport.txt", own},
      {"ZTOPTION.DT5", read},
      {self + "/ztoption.dt5", own},
      {"ZTEVENTS.TXT", own},
      {"ztevents.ztp", own},
      {"LANGUAGE.ZTG", read},
      {"data/ZTMARR.DT5", read},
      {"marriages.txt", read},
      {"data/ztmail.dt5", own},
      {"data/ZTNAMES.DT5", own},
      {"ztnames.dt5", own},
      {"data/ALTKEYS.DT5", own},
      {"ZTAUDIT.TXT", own},
      {"ZTTEMPAH.DAT", own},
      {"LPT1.PRN", own},
      {"data/lpt2.prn", own},
      {"chart.txt", ""},
      {"data/ZTPERSON.TXT", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto state = FolderState(m.dir());
    const auto data_state = FolderState(m.dir() / "data");
    const ProgramRun run = RunChart(m.dir(), "1 --format txt -o '" + c.output + "'");
    if (c.says.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fs::remove(m.dir() / c.output));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "zt-chart: " + c.output + " " + c.says + ": give another name\n");
    }
    EXPECT_EQ(FolderState(m.dir()), state);
    EXPECT_EQ(FolderState(m.dir() / "data"), data_state);
  }
}

// -o over what is there keeps it: a private file stays private, a link stays a link with the
// chart where it ends, a file of several names is refused rather than parted from them, and a
// link that ends nowhere is refused.
TEST(ZtChartProgram, AnOutputKeepsWhatItReplaces) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const std::string chart = RunChart(m.dir(), "1 -o -").out;
  ASSERT_FALSE(chart.empty());
  const fs::path out = m.dir().parent_path() / (m.dir().filename().string() + ".charts");
  const fs::path at = out / "chart.txt", real = out / "real.txt";
  auto file = [](const fs::path& path, fs::perms mode) {  // "old", of mode
    std::ofstream(path) << "old";
    fs::permissions(path, mode);
  };
  using P = fs::perms;
  struct Case {
    const char* what;
    std::function<void()> make;  // what is at chart.txt before
    int status;
    std::string err;                 // in standard error
    bool link_after;                 // chart.txt is still a link
    std::string holds;               // read through chart.txt after (empty: the chart)
    P mode;                          // of the file chart.txt is or ends at
    std::vector<std::string> names;  // in the folder after
  } cases[] = {
      {"a private file",
       [&] { file(at, P::owner_read | P::owner_write); },
       0,
       "",
       false,
       "",
       P::owner_read | P::owner_write,
       {"chart.txt"}},
      {"a link to a file",
       [&] {
         file(real, P::owner_read | P::owner_write | P::group_read);
         fs::create_symlink("real.txt", at);
       },
       0,
       "",
       true,
       "",
       P::owner_read | P::owner_write | P::group_read,
       {"chart.txt", "real.txt"}},
      {"a file of two names",
       [&] {
         file(real, P::owner_read | P::owner_write);
         fs::create_hard_link(real, at);
       },
       1,
       "chart.txt has 1 other hard link; a new file there would part it from it: give "
       "another name",
       false,
       "old",
       P::owner_read | P::owner_write,
       {"chart.txt", "real.txt"}},
      {"a link that ends nowhere",
       [&] { fs::create_symlink("real.txt", at); },
       1,
       "chart.txt is a symbolic link to a file that does not exist",
       true,
       "",
       P::none,
       {"chart.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::create_directories(out);
    c.make();
    const ProgramRun run = RunChart(m.dir(), "1 -o '" + at.string() + "'");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(fs::is_symlink(at), c.link_after);
    if (fs::exists(at)) {
      EXPECT_EQ(ReadHostFile(at), c.holds.empty() ? chart : c.holds);
      EXPECT_EQ(fs::status(at).permissions(), c.mode);
      if (fs::exists(real)) {
        EXPECT_EQ(ReadHostFile(real), ReadHostFile(at));
      }
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
  fs::remove_all(out);
}

// zt-chart started in the background in cwd, with the environment's additions, its standard
// output and error thrown away; each termination signal as it is at an interactive start.
pid_t StartChart(const fs::path& cwd, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env) {
  const pid_t child = fork();
  if (child != 0) return child;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) signal(sig, SIG_DFL);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave a core
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv{const_cast<char*>(ZT_CHART_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (chdir(cwd.c_str()) == 0) execv(ZT_CHART_BIN, argv.data());
  _exit(127);
}

// Waits (generously: a loaded machine) until ready() holds while the child runs; false when
// the child ended first or the wait gave out.
bool WaitUntil(pid_t child, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      ADD_FAILURE() << "zt-chart ended first, status " << status;
      return false;
    }
    poll(nullptr, 0, 10);
  }
  ADD_FAILURE() << "zt-chart never got there";
  return false;
}

// The entries of a folder whose names begin with prefix.
std::vector<fs::path> EntriesStarting(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
  }
  return found;
}

// A run killed by any termination signal leaves none of its temporary files and folders: not
// the private folder of the walk (with the work file and the copy of the events file in it),
// killed while the events file is read from a pipe that gives a line and then waits; not the
// output's file aside, killed once it is written and synced (a test hold stops it there).
TEST(ZtChartProgram, AKilledRunLeavesNoTemporaryFileOrFolder) {
  platform::TestPlatform m;
  WriteFolder(m, 0);
  ImportDemoFamily(m);
  const fs::path base = m.dir().parent_path() / (m.dir().filename().string() + ".kill");
  const fs::path tmp = base / "tmp", out = base / "out", events = base / "events.fifo";
  for (const int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    for (const bool during_walk : {true, false}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (during_walk ? " during the walk" : " aside"));
      fs::remove_all(base);
      fs::create_directories(tmp);
      fs::create_directories(out);
      std::ofstream(out / "chart.txt") << "the old chart";
      ASSERT_EQ(mkfifo(events.c_str(), 0600), 0);
      std::vector<std::string> args{"1", "--format", "txt", "-o", (out / "chart.txt").string()};
      std::vector<std::pair<std::string, std::string>> env{{"TMPDIR", tmp.string()}};
      if (during_walk) {
        args.insert(args.end(), {"--events", events.string()});
      } else {
        env.emplace_back("ZT_CHART_TEST_HOLD", "output");
      }
      const pid_t child = StartChart(m.dir(), args, env);
      ASSERT_GT(child, 0);
      platform::UniqueFd writer;
      bool there = false;
      if (during_walk) {
        // The pipe opens for writing once zt-chart reads it; a line goes in and it stays open.
        there = WaitUntil(child, [&] {
          writer = platform::UniqueFd(open(events.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
          return writer.valid();
        });
        const std::string line = "1900 1910 An event\r\n";
        there = there && platform::WriteAll(writer.get(), line) && WaitUntil(child, [&] {
                  const auto walk = EntriesStarting(tmp, "zt-chart-");
                  std::error_code ec;
                  return walk.size() == 1 && fs::exists(walk[0] / "ZTTEMPAH.DAT") &&
                         fs::file_size(walk[0] / "EVENTS.TXT", ec) == line.size();
                });
      } else {
        there = WaitUntil(child, [&] { return !EntriesStarting(out, "chart.txt.tmp").empty(); });
      }
      kill(child, there ? sig : SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      EXPECT_TRUE(fs::is_empty(tmp));
      EXPECT_EQ(EntriesStarting(out, ""), std::vector<fs::path>{out / "chart.txt"});
      EXPECT_EQ(ReadHostFile(out / "chart.txt"), "the old chart");
    }
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace zt
