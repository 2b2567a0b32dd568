// The drawn chart.
#include "render/drawn_chart.h"

#include <utility>

#include "chart/selection.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace zt::render {

std::string CutNote(const DrawnChart& drawn) {
  return chart::CutText(drawn.cut);
}

std::string ChartTitle(const DrawnChart& drawn) {
  // The stored name is CP437 and titles are UTF-8, so the fallback has to be converted; the
  // written name is UTF-8 already.
  return ChartTitle(drawn,
                    drawn.personText.empty() ? Cp437ToUtf8(drawn.personName) : drawn.personText);
}

std::string ChartTitle(const DrawnChart& drawn, const std::string& name) {
  if (drawn.settings.who.kind != chart::WhoSettings::Kind::kPeople) {
    return chart::SelectionWords(drawn.settings.who.kind) + " " + name;
  }
  // The person named in the title is one of those asked for: 3 asked gives "and 2 others", 2 gives
  // "and 1 other", and 0 or 1 gives the name alone.
  const int others = drawn.peopleAsked - 1;
  if (others <= 0) return name;
  return name + " and " + std::to_string(others) + (others == 1 ? " other" : " others");
}

namespace {
// Both directions of the lookup read this one table, so a name printed for a mode is read back as
// the same mode.
constexpr std::pair<chart::LivingMode, std::string_view> kLivingModes[] = {
    {chart::LivingMode::kFull, "full"},
    {chart::LivingMode::kNames, "names"},
    {chart::LivingMode::kInitials, "initials"},
    {chart::LivingMode::kHide, "hide"}};
}  // namespace

std::string_view LivingModeName(chart::LivingMode mode) {
  for (const auto& [m, name] : kLivingModes) {
    if (m == mode) return name;
  }
  return {};
}

// On an unknown name, mode keeps the value the caller gave it.
bool ReadLivingMode(std::string_view name, chart::LivingMode& mode) {
  for (const auto& [m, known] : kLivingModes) {
    if (known == name) {
      mode = m;
      return true;
    }
  }
  return false;
}

std::string LivingNote(const DrawnChart& drawn) {
  switch (drawn.living) {
    case chart::LivingMode::kFull:
      return "living people shown in full";
    case chart::LivingMode::kNames:
      return "living people: names only, no dates or places";
    case chart::LivingMode::kInitials:
      return "living people: initials only, no dates or places";
    case chart::LivingMode::kHide:
      // Hiding is the one mode whose note depends on a count, so it is worded after the switch.
      break;
  }
  const std::int64_t n = drawn.livingHidden;
  if (n == 0) return "living people left out (none on this chart)";
  return std::to_string(n) + (n == 1 ? " living person" : " living people") + " not shown";
}

std::string ShownNumber(const chart::RowSource& source) {
  // A ready number text wins over the plain number. Anything but a person stops here, even with an
  // empty text, so its number field is never shown.
  if (!source.numberText.empty() || source.kind != chart::RowSource::Kind::kPerson) {
    return source.numberText;
  }
  return source.number != 0 ? std::to_string(source.number) : std::string();
}

// For a person place_name is called without a test, so it must hold a function; person_name may be
// empty.
ChartEntry MakeEntry(chart::RowSource source, const PlaceNameOf& place_name,
                     const PersonNameOf& person_name) {
  ChartEntry entry;
  const bool person = source.kind == chart::RowSource::Kind::kPerson;
  entry.name =
      person && person_name ? person_name(source.code, source.label) : Cp437ToUtf8(source.label);
  entry.startYear = source.christened ? source.start.year : WholeNumber(source.startText);
  entry.endYear = WholeNumber(source.endText);
  entry.living = source.end.kind == chart::RowMark::Kind::kRunsOn;
  entry.birthStored = source.christened ? "chr. " + source.christenedStored : source.birthStored;
  entry.deathStored = source.deathStored;
  if (source.kind == chart::RowSource::Kind::kPerson) {
    entry.generation = source.generation;
    // Slot 0 holds the birth place, 1 the christening's and 2 the death's.
    entry.birthPlace = place_name(source.placeCodes[source.christened ? 1 : 0]);
    entry.deathPlace = place_name(source.placeCodes[2]);
    entry.undated = !source.start.Placed() && !source.end.Placed();
  }
  // A christening is drawn as an estimate of the birth, a few days or years after it.
  entry.startUncertain = source.christened || UncertainDate(source.birthStored);
  entry.endUncertain = UncertainDate(entry.deathStored);
  entry.startOpen = source.christened ? DateOpen::kAbout : OpenDate(source.birthStored);
  entry.endOpen = OpenDate(entry.deathStored);
  // The move comes last because the lines above still read the source's texts and dates.
  entry.source = std::move(source);
  return entry;
}

bool UncertainDate(std::string_view stored) {
  return !DateWord(stored).empty();
}

std::string DateWord(std::string_view stored) {
  // Four characters are enough for the three letters and what follows them: "before 1800" becomes
  // "BEFO", whose fourth character is not a space, so it does not count as "bef".
  const std::string word = Upper(Trim(stored).substr(0, 4));
  for (const std::string_view q : {"ABT", "BEF", "AFT", "EST", "CAL", "BET"}) {
    if (word.rfind(q, 0) == 0 && (word.size() == 3 || word[3] == ' ')) {
      std::string lower(q);
      for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
      return lower;
    }
  }
  return {};
}

DateOpen OpenDate(std::string_view stored) {
  const std::string word = DateWord(stored);
  // An empty stored date has no such word either, so it too comes out as exact.
  if (word.empty()) return DateOpen::kExact;
  if (word == "bef") return DateOpen::kBefore;
  if (word == "aft") return DateOpen::kAfter;
  return DateOpen::kAbout;
}

}  // namespace zt::render
