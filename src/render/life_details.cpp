// A row of the chart in plain words.
#include "render/life_details.h"

#include "platform/cp437.h"

namespace zt::render {
namespace {

// "born abt 1747 in Drama, Greece", "born in Drama", "born 1747"; empty when nothing is stored.
// The date as stored (CP437), the place as written (UTF-8).
std::string Fact(const char* what, const std::string& date, const std::string& place) {
  if (date.empty() && place.empty()) return {};
  std::string text = what;
  if (!date.empty()) text += " " + Cp437ToUtf8(date);
  if (!place.empty()) text += " in " + place;
  return text;
}

// The row's name as the family wrote it, else as stored.
std::string NameOf(const ChartEntry& e) {
  return e.name.empty() ? Cp437ToUtf8(e.source.label) : e.name;
}

}  // namespace

LifeDescriber::LifeDescriber(const DrawnChart& drawn)
    : ancestors_(drawn.settings.who.kind == chart::WhoSettings::Kind::kAncestors) {
  for (const ChartEntry& e : drawn.entries) {
    // A person reached twice is drawn once: the first row keeps the number.
    if (e.source.kind == chart::RowSource::Kind::kPerson) byNumber_.emplace(e.source.number, &e);
  }
}

LifeDetails LifeDescriber::Describe(const ChartEntry& e) const {
  LifeDetails details;
  details.name = NameOf(e);
  if (e.source.kind == chart::RowSource::Kind::kEvent) {
    // An event's year texts: one year, or its first and last.
    const std::string from = Cp437ToUtf8(e.birthStored), to = Cp437ToUtf8(e.deathStored);
    const std::string years = to.empty() || to == from ? from : from + "\u2013" + to;
    details.lines.push_back(years.empty() ? "event" : "event, " + years);
    return details;
  }
  // On an ancestors chart the father of n is 2n and the mother 2n + 1, so n's child is n / 2;
  // any other chart says its number (d'Aboville's for descendants) and the relation it drew.
  const std::int32_t n = e.source.number;
  std::string who = "Ahnentafel " + std::to_string(n);
  if (!ancestors_) {
    const std::string number = ShownNumber(e.source);
    who = number.empty()              ? e.source.relation
          : e.source.relation.empty() ? number
                                      : number + " \u00b7 " + e.source.relation;
  } else if (n == 1) {
    who += " \u00b7 whose ancestors the chart shows";
  } else if (n > 1) {
    const auto child = byNumber_.find(n / 2);
    who +=
        std::string(" \u00b7 ") + (n % 2 == 0 ? "father" : "mother") + " of " +
        (child != byNumber_.end() ? NameOf(*child->second) : "Ahnentafel " + std::to_string(n / 2));
  }
  details.lines.push_back(who);
  const std::string start = e.source.christened
                                ? Fact("christened", e.source.christenedStored, e.birthPlace)
                                : Fact("born", e.birthStored, e.birthPlace);
  if (!start.empty()) details.lines.push_back(start);
  if (const std::string end = Fact("died", e.deathStored, e.deathPlace); !end.empty()) {
    details.lines.push_back(end);
  }
  if (e.living) details.lines.push_back("living");
  if (e.undated) details.lines.push_back("no dates known");
  return details;
}

}  // namespace zt::render
