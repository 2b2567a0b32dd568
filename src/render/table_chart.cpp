// The chart as a table.
#include "render/table_chart.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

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

// The rows as the chart lists them: its people from the person on (an ancestors chart holds
// them from its first row up, any other from its last row down), then the events.
std::vector<const ChartEntry*> TableOrder(const DrawnChart& drawn) {
  std::vector<const ChartEntry*> people, events;
  for (const ChartEntry& e : drawn.entries) (IsPerson(e) ? people : events).push_back(&e);
  if (drawn.settings.who.kind != chart::WhoSettings::Kind::kAncestors) {
    std::reverse(people.begin(), people.end());
  }
  people.insert(people.end(), events.begin(), events.end());
  return people;
}

std::string YearOrEmpty(int year) {
  return year == 0 ? std::string() : std::to_string(year);
}

std::string YearOrNull(int year) {
  return year == 0 ? std::string("null") : std::to_string(year);
}

std::string NumberText(const ChartEntry& e) {
  return ShownNumber(e.source);
}

std::string_view KindName(chart::WhoSettings::Kind kind) {
  switch (kind) {
    case chart::WhoSettings::Kind::kAncestors:
      return "ancestors";
    case chart::WhoSettings::Kind::kDescendants:
      return "descendants";
    case chart::WhoSettings::Kind::kFamily:
      return "family";
    case chart::WhoSettings::Kind::kPeople:
      break;
  }
  return "people";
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
  std::string out =
      "kind,code,number,generation,name,birth,death,start_year,end_year,living,relation\r\n";
  for (const ChartEntry* row : TableOrder(drawn)) {
    const ChartEntry& e = *row;
    const bool person = IsPerson(e);
    out += person ? "person," : "event,";
    out += person ? std::to_string(e.source.code) + "," + NumberText(e) + "," +
                        std::to_string(e.generation) + ","
                  : std::string(",,,");
    out += CsvText(e.name) + ",";
    out += CsvText(Cp437ToUtf8(e.birthStored)) + ",";
    out += CsvText(Cp437ToUtf8(e.deathStored)) + ",";
    out += YearOrEmpty(e.startYear) + "," + YearOrEmpty(e.endYear) + ",";
    out += e.living ? "yes," : "no,";
    out += CsvText(e.source.relation);
    out += "\r\n";
  }
  // Who the chart holds, how it shows the living and what it left out, each as a row of its
  // own that no chart row can be taken for.
  const auto note = [&](const std::string& text) {
    out += "note,,,," + CsvField(text) + ",,,,,,\r\n";
  };
  note(ChartTitle(drawn));
  note(LivingNote(drawn));
  if (const std::string cut = CutNote(drawn); !cut.empty()) note(cut);
  return out;
}

std::string JsonChart(const DrawnChart& drawn) {
  std::string out =
      "{\n  \"person\": " +
      JsonString(drawn.personText.empty() ? Cp437ToUtf8(drawn.personName) : drawn.personText) +
      ",\n  \"code\": " + std::to_string(drawn.settings.rootPerson) +
      ",\n  \"date\": " + JsonString(drawn.date) + ",\n  \"selection\": {\"kind\": \"" +
      std::string(KindName(drawn.settings.who.kind)) +
      "\", \"title\": " + JsonString(ChartTitle(drawn)) + ", \"generations\": " +
      (drawn.settings.who.generations > 0 ? std::to_string(drawn.settings.who.generations)
                                          : std::string("null")) +
      "},\n  \"living\": {\"mode\": \"" + std::string(LivingModeName(drawn.living)) +
      "\", \"note\": " + JsonString(LivingNote(drawn)) +
      ", \"not_shown\": " + std::to_string(drawn.livingHidden) + "}" +
      ",\n  \"left_out\": " + (drawn.cut.Any() ? JsonString(CutNote(drawn)) : std::string("null")) +
      ",\n  \"scale\": {\"first_year\": " + std::to_string(drawn.scale.firstYear) +
      ", \"last_year\": " + std::to_string(drawn.scale.lastYear) +
      ", \"years_per_column\": " + std::to_string(drawn.scale.yearsPerSpace) + "},\n  \"rows\": [";
  bool first = true;
  for (const ChartEntry* row : TableOrder(drawn)) {
    const ChartEntry& e = *row;
    const bool person = IsPerson(e);
    out += first ? "\n" : ",\n";
    first = false;
    out += "    {\"kind\": ";
    out += person ? "\"person\"" : "\"event\"";
    out += ", \"code\": " + (person ? std::to_string(e.source.code) : std::string("null"));
    out += ", \"number\": " +
           (person && e.source.number != 0 ? std::to_string(e.source.number) : std::string("null"));
    out += ", \"generation\": " + (person ? std::to_string(e.generation) : std::string("null"));
    out += ", \"name\": " + JsonString(e.name);
    out += ", \"birth\": " + JsonString(Cp437ToUtf8(e.birthStored));
    out += ", \"death\": " + JsonString(Cp437ToUtf8(e.deathStored));
    out += ", \"start_year\": " + YearOrNull(e.startYear);
    out += ", \"end_year\": " + YearOrNull(e.endYear);
    out += std::string(", \"living\": ") + (e.living ? "true" : "false");
    out += ", \"number_text\": " + (person ? JsonString(NumberText(e)) : std::string("null"));
    out += ", \"relation\": " +
           (person ? JsonString(Cp437ToUtf8(e.source.relation)) : std::string("null"));
    out += ", \"generation_words\": " +
           (person ? JsonString(e.source.generationWords) : std::string("null")) + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace zt::render
