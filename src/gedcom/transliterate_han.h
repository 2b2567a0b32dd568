// The Latin readings of Han characters from a table the build makes from ICU's "Any-Latin"
// (transliterate_gen/han_readings_gen.cpp): ICU builds its rules for Han, a tenth of a second, in
// every program that meets a Han name, which was most of the time of importing a small file.
#pragma once

#include <string>
#include <string_view>

namespace zt::gedcom {

// The run in Latin letters, each character's reading parted from the next by a space, as ICU
// writes it; false, and `out` untouched, when the run holds a character the table lacks
// (those whose reading depends on a neighbour, or that are not Han ideographs).
bool HanReadingsToLatin(std::u32string_view run, std::u32string& out);

// Every character the table reads, in order.
std::u32string HanReadingCharacters();

}  // namespace zt::gedcom
