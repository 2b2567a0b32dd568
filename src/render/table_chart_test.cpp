// The chart as a table over hand-made rows: a text from the data that a spreadsheet would take
// for a formula is written as text, the numbers the chart writes stay numbers.
#include "render/table_chart.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/cp437.h"

namespace zt::render {
namespace {

// The CSV line of one person row with the given stored texts (CP437) and years, its name as
// written `written` (UTF-8; empty: the stored name).
std::string CsvLine(const std::string& name, const std::string& birth, const std::string& death,
                    int start_year = 0, int end_year = 0,
                    chart::RowSource::Kind kind = chart::RowSource::Kind::kPerson,
                    const std::string& written = "") {
  ChartEntry e;
  e.source = chart::RowSource{kind, 3, 7, 2, name, birth, death};
  e.name = written.empty() ? Cp437ToUtf8(name) : written;
  e.generation = 1;
  e.birthStored = birth;
  e.deathStored = death;
  e.startYear = start_year;
  e.endYear = end_year;
  DrawnChart drawn;
  drawn.entries = {e};
  std::istringstream lines(CsvChart(drawn));
  std::string header, line;
  std::getline(lines, header);
  std::getline(lines, line);
  return line;
}

TEST(CsvChart, TextsThatASpreadsheetWouldTakeForAFormulaAreWrittenAsText) {
  struct Case {
    std::string name, birth, death;
    std::string line;
  } cases[] = {
      {"Anna Berg", "12 MAR 1900", "1980", "person,7,2,1,Anna Berg,12 MAR 1900,1980,,,no,\r"},
      {"=cmd|' /C calc'!A0", "", "", "person,7,2,1,'=cmd|' /C calc'!A0,,,,,no,\r"},
      {"+1+1", "-5", "@SUM(A1)", "person,7,2,1,'+1+1,'-5,'@SUM(A1),,,no,\r"},
      // A tab or a CR of the data is a CP437 picture character and is written as its glyph:
      // no tab or CR ever begins a cell.
      {"-2+3", "\t1900", "\r1980", "person,7,2,1,'-2+3,\u25cb1900,\u266a1980,,,no,\r"},
      // Quoted as before where a comma or a quote needs it, the apostrophe inside the quotes.
      {"=HYPERLINK(\"x\",\"y\")", "", "",
       "person,7,2,1,\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",,,,,no,\r"},
      // Only the first character counts.
      {"Anna = Berg", "1900-1901", " =1", "person,7,2,1,Anna = Berg,1900-1901, =1,,,no,\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CsvLine(c.name, c.birth, c.death), c.line);
  }
}

TEST(CsvChart, TheChartsOwnNumbersStayNumbers) {
  // A year before the common era is written as the number it is, not as a text.
  EXPECT_EQ(CsvLine("Anna", "", "", -5, 40), "person,7,2,1,Anna,,,-5,40,no,\r");
  // An event's text comes from the events file: neutralised too.
  EXPECT_EQ(CsvLine("=1+2", "1900", "1910", 1900, 1910, chart::RowSource::Kind::kEvent),
            "event,,,,'=1+2,1900,1910,1900,1910,no,\r");
}

// The tables give each name as the family wrote it, where the import kept that: the stored
// CP437 name is only its record's.
TEST(Tables, NamesAsWritten) {
  const auto kPerson = chart::RowSource::Kind::kPerson;
  EXPECT_EQ(CsvLine("Lech Walesa", "1943", "", 1943, 0, kPerson, "Lech Wałęsa"),
            "person,7,2,1,Lech Wałęsa,1943,,1943,,no,\r");
  // The formula guard holds for the written form too.
  EXPECT_EQ(CsvLine("-Orlov", "", "", 0, 0, kPerson, "-Орлов"), "person,7,2,1,'-Орлов,,,,,no,\r");
  ChartEntry e;
  e.source = chart::RowSource{kPerson, 3, 1, 1, "[Shan Ben] Tai Lang", "1900", ""};
  e.name = "山本 太郎";
  DrawnChart drawn;
  drawn.personName = "[Shan Ben] Tai Lang";
  drawn.personText = e.name;
  drawn.entries = {e};
  const std::string json = JsonChart(drawn);
  EXPECT_NE(json.find("\"person\": \"山本 太郎\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"山本 太郎\""), std::string::npos) << json;
  EXPECT_EQ(json.find("Shan Ben"), std::string::npos) << json;
}

}  // namespace
}  // namespace zt::render
