/*
 * Builds a run's Latin by a binary search per character in an included table, giving up on the
 * whole run at the first character without an entry.
 */
#include "gedcom/transliterate_han.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zt::gedcom {
namespace {

struct HanReading {
  char32_t character;
  std::uint16_t syllable;  // in kHanSyllables
};

#include "han_readings.inc"

// The search needs kHanReadings sorted by ascending character; null means no entry.
const std::u32string_view* ReadingOf(char32_t c) {
  const auto* end = std::end(kHanReadings);
  const auto* it =
      std::lower_bound(std::begin(kHanReadings), end, c,
                       [](const HanReading& r, char32_t k) { return r.character < k; });
  return it != end && it->character == c ? &kHanSyllables[it->syllable] : nullptr;
}

}  // namespace

bool HanReadingsToLatin(std::u32string_view run, std::u32string& out) {
  if (run.empty()) return false;
  // Gathered apart from `out`, so a miss halfway through the run leaves the caller's text alone.
  std::u32string latin;
  for (char32_t c : run) {
    const std::u32string_view* reading = ReadingOf(c);
    if (!reading) return false;
    if (!latin.empty()) latin.push_back(U' ');
    latin.append(*reading);
  }
  out.swap(latin);
  return true;
}

std::u32string HanReadingCharacters() {
  std::u32string all;
  all.reserve(std::size(kHanReadings));
  for (const HanReading& r : kHanReadings) all.push_back(r.character);
  return all;
}

}  // namespace zt::gedcom
