// Consistency checks of a drawn chart.
#include "render/chart_checks.h"

#include <map>

#include "platform/cp437.h"

namespace zt::render {
namespace {

// Compares the birth and death years of the people on a drawn chart and turns contradictions into
// warnings, some of which also name a year to be kept out of the scale. CheckChart indexes the
// person rows by number and by code, then reports people reached again, the rules for single
// persons and parent-child pairs in number order, and lastly the codes found on several rows. Two
// closures there write the per-person warnings, and the one for impossible years keeps a set so
// that a year is reported once. ImpossibleYears later collects those years from the finished list.
// A year of 0 stands for unknown and keeps a rule from firing.
constexpr int kYoungestParent = 12;
constexpr int kOldestParent = 70;
constexpr int kLongestLife = 110;
constexpr int kLongestPossibleLife = 120;
// A birth this far before the nearest dated descendant's, and this far a generation, is taken
// for a wrong year rather than a line that skips undated generations.
constexpr int kCenturies = 200;
// Works together with kCenturies: a birth is doubted only when it exceeds both limits. With three
// generations between, a gap of 230 years passes, being over 200 but not over 300.
constexpr int kMostYearsAGeneration = 100;

// Names a person as "P2 (2)" by the shown number, or as "P2 (code 2)" when ShownNumber gives an
// empty text. The label is stored in code page 437, so it is converted before it joins the UTF-8
// warning.
std::string Who(const ChartEntry& e) {
  const std::string number = ShownNumber(e.source);
  return Cp437ToUtf8(e.source.label) + " (" +
         (number.empty() ? "code " + std::to_string(e.source.code) : number) + ")";
}

}  // namespace

std::vector<ChartWarning> CheckChart(const DrawnChart& drawn) {
  using Which = chart::PersonYear::Which;
  const int now = drawn.settings.currentYear;
  std::vector<ChartWarning> warnings;
  // Only ancestor numbers say who is whose parent; the rows of another chart are checked
  // each on its own (keyed by row), and a descendant reached twice is named.
  const bool ancestors = drawn.settings.who.kind == chart::WhoSettings::Kind::kAncestors;
  // Both maps hold pointers into drawn.entries, which must not change while they are in use. Being
  // ordered, they also fix the order of the warnings.
  std::map<std::int32_t, const ChartEntry*> by_number;
  std::map<std::int32_t, std::vector<const ChartEntry*>> by_code;
  for (const ChartEntry& e : drawn.entries) {
    if (e.source.kind != chart::RowSource::Kind::kPerson) continue;
    // emplace keeps the first entry of a key, so a second row with the same number would skip the
    // single-person rules; by_code below still records it.
    by_number.emplace(ancestors ? e.source.number : e.source.row, &e);
    by_code[e.source.code].push_back(&e);
  }
  // These arrive as finished texts without a row, so they carry row 0 and no year.
  for (const std::string& again : drawn.reachedAgain) {
    warnings.push_back(ChartWarning{0, again, false, {}});
  }
  auto warn = [&](const ChartEntry& e, const std::string& text) {
    warnings.push_back(ChartWarning{e.source.row, Who(e) + ": " + text, false, {}});
  };
  std::set<chart::PersonYear> wrong;
  // An impossible year: said once, with the first reason found, and left out of the scale.
  auto impossible = [&](const ChartEntry& e, Which which, const std::string& text) {
    // The key is the code, not the row: a person standing on several lines has a wrong year
    // reported once. The other rules don't consult this set, so a year already called impossible
    // still takes part in later comparisons.
    const chart::PersonYear year{e.source.code, which};
    if (!wrong.insert(year).second) return;
    const int y = which == Which::kBirth ? e.startYear : e.endYear;
    warnings.push_back(ChartWarning{
        e.source.row, Who(e) + ": " + text + "; " + std::to_string(y) + " is left out of the scale",
        true, year});
  };
  // Gives 0 alike for a number not on the chart and for an undated person. On other kinds of chart
  // the keys are rows, where halving or doubling means nothing, so the answer there is 0 as well.
  auto birth_of = [&](std::int32_t number) {
    if (!ancestors) return 0;
    const auto at = by_number.find(number);
    return at == by_number.end() ? 0 : at->second->startYear;
  };
  // A birth that a parent's or a child's birth on the chart bears out.
  auto borne_out = [&](std::int32_t number, int b) {
    const auto fits = [](int older, int younger) {
      return older > 0 && younger > 0 && younger - older >= kYoungestParent &&
             younger - older <= kOldestParent;
    };
    // The child of number n is n / 2 and the parents are 2n and 2n + 1: for 2, the child is 1 and
    // the parents are 4 and 5. One relative 12 to 70 years apart is enough.
    return fits(b, birth_of(number / 2)) || fits(birth_of(2 * number), b) ||
           fits(birth_of(2 * number + 1), b);
  };
  for (const auto& [number, entry] : by_number) {
    const ChartEntry& e = *entry;
    const int b = e.startYear;
    const int d = e.endYear;
    if (b > 0 && d > 0 && d < b) {
      warn(e, "died in " + std::to_string(d) + ", before the birth in " + std::to_string(b));
    }
    if (d > now) impossible(e, Which::kDeath, "died in " + std::to_string(d) + ", after this year");
    // One of the two years must be wrong. Born 1800, died 1990, with a child born in 1830: the 30
    // years bear out the birth, so the death is blamed; without such a relative the birth is. The
    // else branch keeps a life of 111 to 120 years to a plain warning.
    if (b > 0 && d > 0 && d - b > kLongestPossibleLife) {
      impossible(e, borne_out(number, b) ? Which::kDeath : Which::kBirth,
                 "lived " + std::to_string(d - b) + " years (" + std::to_string(b) + "-" +
                     std::to_string(d) + ")");
    } else if (b > 0 && d > 0 && d - b > kLongestLife) {
      warn(e, "lived " + std::to_string(d - b) + " years (" + std::to_string(b) + "-" +
                  std::to_string(d) + ")");
    }
    if (e.living && b > 0 && now - b > kLongestLife) {
      warn(e, "no death, and born " + std::to_string(now - b) + " years ago");
    }
    // Centuries before the nearest dated descendant.
    if (b > 0 && ancestors) {
      // Halving steps down one generation at a time past undated or absent people, and ends at 0
      // when no descendant has a birth year. From 8, with 4 and 2 undated, it reaches 1.
      std::int32_t down = number / 2;
      while (down >= 1 && birth_of(down) <= 0) down /= 2;
      if (down >= 1) {
        const int later = birth_of(down);
        const int generations = chart::GenerationOf(number) - chart::GenerationOf(down);
        if (later - b > kCenturies && later - b > kMostYearsAGeneration * generations) {
          // at() finds its entry here, since birth_of gave a year above 0 for this number.
          const ChartEntry& descendant = *by_number.at(down);
          impossible(e, Which::kBirth,
                     "born in " + std::to_string(b) + ", " + std::to_string(later - b) +
                         " years before " + Who(descendant) + ", born " + std::to_string(later) +
                         ", " + std::to_string(generations) +
                         (generations == 1 ? " generation" : " generations") + " later");
        }
      }
    }
    // What follows compares a parent with the child, so it needs ancestor numbers, and number 1
    // has no child above it on the chart.
    if (number < 2 || !ancestors) continue;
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
    // The year blamed is the child's, though the loop stands at the parent. When both parents were
    // born later, the father's number 2n comes before 2n + 1, so the text names him.
    if (b > 0 && born < b) {
      impossible(child, Which::kBirth,
                 "born in " + std::to_string(born) + ", before the " + role + " " + Who(e) +
                     ", born " + std::to_string(b));
    }
    if (b > 0 && born - b > kOldestParent) {
      warn(e, role + " at " + std::to_string(born - b) + " of " + Who(child) + ", born " +
                  std::to_string(born));
    }
    // A mother may die in the year of the birth. A father may also die the year before: dead in
    // 1899 passes for a child of 1900, dead in 1898 does not.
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
    // Entries keep the order of the drawn rows, so front() is the person's first row, the one the
    // warning marks.
    if (entries.size() < 2) continue;
    std::string numbers;
    for (const ChartEntry* e : entries) {
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(e->source.number);
    }
    warnings.push_back(ChartWarning{entries.front()->source.row,
                                    Cp437ToUtf8(entries.front()->source.label) + " (code " +
                                        std::to_string(code) + ") is an ancestor along " +
                                        std::to_string(entries.size()) + " lines: numbers " +
                                        numbers,
                                    false,
                                    {}});
  }
  return warnings;
}

std::set<chart::PersonYear> ImpossibleYears(const std::vector<ChartWarning>& warnings) {
  std::set<chart::PersonYear> years;
  for (const ChartWarning& w : warnings) {
    // The year of a plain warning is just a default value, so the flag must be tested before it is
    // read.
    if (w.impossible) years.insert(w.year);
  }
  return years;
}

}  // namespace zt::render
