// Consistency checks of a drawn chart.
#include "render/chart_checks.h"

#include <map>

#include "platform/cp437.h"

namespace zt::render {
namespace {

constexpr int kYoungestParent = 12;
constexpr int kOldestParent = 70;
constexpr int kLongestLife = 110;

std::string Who(const ChartEntry& e) {
  return Cp437ToUtf8(e.source.label) + " (" + std::to_string(e.source.number) + ")";
}

}  // namespace

std::vector<ChartWarning> CheckChart(const DrawnChart& drawn) {
  std::vector<ChartWarning> warnings;
  std::map<std::int32_t, const ChartEntry*> by_number;
  std::map<std::int32_t, std::vector<const ChartEntry*>> by_code;
  for (const ChartEntry& e : drawn.entries) {
    if (e.source.kind != chart::RowSource::Kind::kPerson) continue;
    by_number.emplace(e.source.number, &e);
    by_code[e.source.code].push_back(&e);
  }
  auto warn = [&](const ChartEntry& e, const std::string& text) {
    warnings.push_back(ChartWarning{e.source.row, Who(e) + ": " + text});
  };
  for (const auto& [number, entry] : by_number) {
    const ChartEntry& e = *entry;
    const int b = e.startYear;
    const int d = e.endYear;
    if (b > 0 && d > 0 && d < b) {
      warn(e, "died in " + std::to_string(d) + ", before the birth in " + std::to_string(b));
    }
    if (b > 0 && d > 0 && d - b > kLongestLife) {
      warn(e, "lived " + std::to_string(d - b) + " years (" + std::to_string(b) + "-" +
                  std::to_string(d) + ")");
    }
    if (e.living && b > 0 && drawn.settings.currentYear - b > kLongestLife) {
      warn(e,
           "no death, and born " + std::to_string(drawn.settings.currentYear - b) + " years ago");
    }
    if (number < 2) continue;
    const auto child_at = by_number.find(number / 2);
    if (child_at == by_number.end()) continue;
    const ChartEntry& child = *child_at->second;
    const int born = child.startYear;
    if (born <= 0) continue;
    const bool mother = number % 2 == 1;
    const std::string role = mother ? "mother" : "father";
    if (b > 0 && born - b < kYoungestParent) {
      warn(e, role + " at " + std::to_string(born - b) + " of " + Who(child) + ", born " +
                  std::to_string(born));
    }
    if (b > 0 && born - b > kOldestParent) {
      warn(e, role + " at " + std::to_string(born - b) + " of " + Who(child) + ", born " +
                  std::to_string(born));
    }
    if (d > 0 && mother && born > d) {
      warn(e, "died in " + std::to_string(d) + ", before " + Who(child) + " was born in " +
                  std::to_string(born));
    }
    if (d > 0 && !mother && born > d + 1) {
      warn(e, "died in " + std::to_string(d) + ", more than a year before " + Who(child) +
                  " was born in " + std::to_string(born));
    }
  }
  for (const auto& [code, entries] : by_code) {
    if (entries.size() < 2) continue;
    std::string numbers;
    for (const ChartEntry* e : entries) {
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(e->source.number);
    }
    warnings.push_back(ChartWarning{entries.front()->source.row,
                                    Cp437ToUtf8(entries.front()->source.label) + " (code " +
                                        std::to_string(code) + ") is an ancestor along " +
                                        std::to_string(entries.size()) + " lines: numbers " +
                                        numbers});
  }
  return warnings;
}

}  // namespace zt::render
