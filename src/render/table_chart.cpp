// The chart as a table.
#include "render/table_chart.h"

#include <cstdio>
#include <string_view>

#include "platform/cp437.h"

namespace zt::render {
namespace {

std::string CsvField(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A text from the data as a CSV cell. A spreadsheet takes a cell that begins with =, +, -, @,
// a tab or a CR for a formula (a name "=cmd|' /C calc'!A0" would run a program), so such a
// text gets a leading apostrophe, which the spreadsheet shows as text. The numbers the chart
// writes itself are never texts from the data and stay numbers.
std::string CsvText(std::string utf8) {
  if (!utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos) {
    utf8.insert(utf8.begin(), '\'');
  }
  return CsvField(utf8);
}

bool IsPerson(const ChartEntry& e) {
  return e.source.kind == chart::RowSource::Kind::kPerson;
}

std::string YearOrEmpty(int year) {
  return year == 0 ? std::string() : std::to_string(year);
}

std::string YearOrNull(int year) {
  return year == 0 ? std::string("null") : std::to_string(year);
}

}  // namespace

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string CsvChart(const DrawnChart& drawn) {
  std::string out = "kind,code,number,generation,name,birth,death,start_year,end_year,living\r\n";
  for (const ChartEntry& e : drawn.entries) {
    const bool person = IsPerson(e);
    out += person ? "person," : "event,";
    out += person ? std::to_string(e.source.code) + "," + std::to_string(e.source.number) + "," +
                        std::to_string(e.generation) + ","
                  : std::string(",,,");
    out += CsvText(e.name) + ",";
    out += CsvText(Cp437ToUtf8(e.birthStored)) + ",";
    out += CsvText(Cp437ToUtf8(e.deathStored)) + ",";
    out += YearOrEmpty(e.startYear) + "," + YearOrEmpty(e.endYear) + ",";
    out += e.living ? "yes" : "no";
    out += "\r\n";
  }
  // What the chart left out, as a row of its own that no chart row can be taken for.
  if (const std::string cut = CutNote(drawn); !cut.empty()) {
    out += "note,,,," + CsvField(cut) + ",,,,,\r\n";
  }
  return out;
}

std::string JsonChart(const DrawnChart& drawn) {
  std::string out =
      "{\n  \"person\": " +
      JsonString(drawn.personText.empty() ? Cp437ToUtf8(drawn.personName) : drawn.personText) +
      ",\n  \"code\": " + std::to_string(drawn.settings.rootPerson) +
      ",\n  \"date\": " + JsonString(drawn.date) +
      ",\n  \"left_out\": " + (drawn.cut.Any() ? JsonString(CutNote(drawn)) : std::string("null")) +
      ",\n  \"scale\": {\"first_year\": " + std::to_string(drawn.scale.firstYear) +
      ", \"last_year\": " + std::to_string(drawn.scale.lastYear) +
      ", \"years_per_column\": " + std::to_string(drawn.scale.yearsPerSpace) + "},\n  \"rows\": [";
  bool first = true;
  for (const ChartEntry& e : drawn.entries) {
    const bool person = IsPerson(e);
    out += first ? "\n" : ",\n";
    first = false;
    out += "    {\"kind\": ";
    out += person ? "\"person\"" : "\"event\"";
    out += ", \"code\": " + (person ? std::to_string(e.source.code) : std::string("null"));
    out += ", \"number\": " + (person ? std::to_string(e.source.number) : std::string("null"));
    out += ", \"generation\": " + (person ? std::to_string(e.generation) : std::string("null"));
    out += ", \"name\": " + JsonString(e.name);
    out += ", \"birth\": " + JsonString(Cp437ToUtf8(e.birthStored));
    out += ", \"death\": " + JsonString(Cp437ToUtf8(e.deathStored));
    out += ", \"start_year\": " + YearOrNull(e.startYear);
    out += ", \"end_year\": " + YearOrNull(e.endYear);
    out += std::string(", \"living\": ") + (e.living ? "true" : "false") + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace zt::render
