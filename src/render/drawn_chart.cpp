// The drawn chart.
#include "render/drawn_chart.h"

#include <bit>
#include <utility>

#include "platform/text.h"

namespace zt::render {

std::string CutNote(const DrawnChart& drawn) {
  return chart::CutText(drawn.cut);
}

ChartEntry MakeEntry(chart::RowSource source,
                     const std::function<std::string(std::int32_t)>& place_name) {
  ChartEntry entry;
  entry.startYear = WholeNumber(source.startText);
  entry.endYear = WholeNumber(source.endText);
  entry.living = source.end.kind == chart::RowMark::Kind::kRunsOn;
  entry.birthStored = source.birthStored;
  entry.deathStored = source.deathStored;
  if (source.kind == chart::RowSource::Kind::kPerson) {
    entry.generation = std::bit_width(static_cast<std::uint32_t>(source.number)) - 1;
    entry.birthPlace = place_name(source.placeCodes[0]);
    entry.deathPlace = place_name(source.placeCodes[2]);
  }
  entry.startUncertain = UncertainDate(entry.birthStored);
  entry.endUncertain = UncertainDate(entry.deathStored);
  entry.source = std::move(source);
  return entry;
}

bool UncertainDate(std::string_view stored) {
  const std::string word = Upper(Trim(stored).substr(0, 4));
  for (const std::string_view q : {"ABT", "BEF", "AFT", "EST", "CAL", "BET"}) {
    if (word.rfind(q, 0) == 0 && (word.size() == 3 || word[3] == ' ')) return true;
  }
  return false;
}

}  // namespace zt::render
