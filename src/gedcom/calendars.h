// Hebrew and French republican dates to the Gregorian year they fall in, to the day, so that a
// date at the turn of the year lands in the right year.
#pragma once

#include <optional>

namespace zt::gedcom {

// Months are 0-based in GEDCOM's order (Hebrew: TSH CSH KSL TVT SHV ADR ADS NSN IYR SVN TMZ AAV
// ELL; French: VEND BRUM FRIM NIVO PLUV VENT GERM FLOR PRAI MESS THER FRUC COMP); -1 for none.
// Without a day the month's 15th stands for it; without a month, the year gives the Gregorian
// year most of it lies in. The result is the astronomical year (0 is 1 B.C.); empty when the
// date is not a real one (year 0 or below, a day past the month's end).
std::optional<int> HebrewToGregorianYear(int year, int month, int day);
std::optional<int> FrenchToGregorianYear(int year, int month, int day);

}  // namespace zt::gedcom
