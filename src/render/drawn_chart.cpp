// The drawn chart.
#include "render/drawn_chart.h"

#include <bit>
#include <utility>

#include "platform/cp437.h"
#include "platform/text.h"

namespace zt::render {

std::string CutNote(const DrawnChart& drawn) {
  return chart::CutText(drawn.cut);
}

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
  if (person) {
    entry.generation = std::bit_width(static_cast<std::uint32_t>(source.number)) - 1;
    entry.birthPlace = place_name(source.placeCodes[source.christened ? 1 : 0]);
    entry.deathPlace = place_name(source.placeCodes[2]);
    entry.undated = !source.start.Placed() && !source.end.Placed();
  }
  // A christening is drawn as an estimate of the birth, a few days or years after it.
  entry.startUncertain = source.christened || UncertainDate(source.birthStored);
  entry.endUncertain = UncertainDate(entry.deathStored);
  entry.startOpen = source.christened ? DateOpen::kAbout : OpenDate(source.birthStored);
  entry.endOpen = OpenDate(entry.deathStored);
  entry.source = std::move(source);
  return entry;
}

bool UncertainDate(std::string_view stored) {
  return !DateWord(stored).empty();
}

std::string DateWord(std::string_view stored) {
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
  if (word.empty()) return DateOpen::kExact;
  if (word == "bef") return DateOpen::kBefore;
  if (word == "aft") return DateOpen::kAfter;
  return DateOpen::kAbout;
}

}  // namespace zt::render
