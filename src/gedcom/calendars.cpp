// The calendar arithmetic, on day numbers counted from 1 January of year 1 (proleptic Gregorian)
// as day 1, after the standard algorithms of calendrical calculation.
#include "gedcom/calendars.h"

#include <array>
#include <cstdint>

namespace zt::gedcom {
namespace {

using Days = std::int64_t;

Days FloorDiv(Days a, Days b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

bool GregorianLeap(Days y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

Days FixedFromGregorian(Days y, int month, int day) {  // month 1..12
  Days p = y - 1;
  Days d = 365 * p + FloorDiv(p, 4) - FloorDiv(p, 100) + FloorDiv(p, 400) +
           FloorDiv(367 * month - 362, 12) + day;
  if (month > 2) d -= GregorianLeap(y) ? 1 : 2;
  return d;
}

int GregorianYearFromFixed(Days d) {
  Days d0 = d - 1;
  Days n400 = FloorDiv(d0, 146097), d1 = d0 - n400 * 146097;
  Days n100 = d1 / 36524, d2 = d1 % 36524;
  Days n4 = d2 / 1461, d3 = d2 % 1461;
  Days n1 = d3 / 365;
  Days year = 400 * n400 + 100 * n100 + 4 * n4 + n1;
  return static_cast<int>(n100 == 4 || n1 == 4 ? year : year + 1);
}

// --- Hebrew: years of 12 or 13 months, begun at the molad of Tishri with its postponements.
constexpr Days kHebrewEpoch = -1373427;  // 1 Tishri of year 1

Days Mod(Days a, Days b) {
  return a - b * FloorDiv(a, b);
}

bool HebrewLeap(Days y) {
  return Mod(7 * y + 1, 19) < 7;
}

Days HebrewElapsed(Days y) {
  Days months = FloorDiv(235 * y - 234, 19);
  Days parts = 12084 + 13753 * months;
  Days day = 29 * months + FloorDiv(parts, 25920);
  if (Mod(3 * (day + 1), 7) < 3) ++day;
  return day;
}

Days HebrewNewYear(Days y) {
  Days ny0 = HebrewElapsed(y - 1), ny1 = HebrewElapsed(y), ny2 = HebrewElapsed(y + 1);
  Days delay = ny2 - ny1 == 356 ? 2 : ny1 - ny0 == 382 ? 1 : 0;
  return kHebrewEpoch + ny1 + delay;
}

// Month lengths in GEDCOM's order, which is the order of the year from Tishri.
int HebrewMonthDays(Days y, int m) {
  Days length = HebrewNewYear(y + 1) - HebrewNewYear(y);
  switch (m) {
    case 0:
      return 30;  // Tishri
    case 1:
      return length % 10 == 5 ? 30 : 29;  // Heshvan, long in a complete year
    case 2:
      return length % 10 == 3 ? 29 : 30;  // Kislev, short in a deficient year
    case 3:
      return 29;  // Tevet
    case 4:
      return 30;  // Shevat
    case 5:
      return HebrewLeap(y) ? 30 : 29;  // Adar (Adar I in a leap year)
    case 6:
      return HebrewLeap(y) ? 29 : 0;  // Adar II, only in a leap year
    case 7:
      return 30;  // Nisan
    case 8:
      return 29;  // Iyar
    case 9:
      return 30;  // Sivan
    case 10:
      return 29;  // Tammuz
    case 11:
      return 30;  // Av
    default:
      return 29;  // Elul
  }
}

// --- French republican: years from the autumn equinox; twelve months of 30 days and the
// complementary days. Years I to XIV began on the days the calendar itself used; later years
// follow Romme's rule of leap years.
constexpr std::array<int, 14> kVendemiaire = {22, 22, 22, 23, 22, 22, 22,
                                              23, 23, 23, 23, 24, 23, 23};  // day in September

bool RommeLeap(Days y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0) && y % 4000 != 0;
}

Days FrenchNewYear(Days y) {
  if (y <= 14)
    return FixedFromGregorian(y + 1791, 9, kVendemiaire[static_cast<std::size_t>(y - 1)]);
  Days d = FixedFromGregorian(1805, 9, 23);  // 1 Vendemiaire XIV
  for (Days k = 14; k < y; ++k) d += RommeLeap(k) ? 366 : 365;
  return d;
}

}  // namespace

std::optional<int> HebrewToGregorianYear(int year, int month, int day) {
  if (year < 1) return std::nullopt;
  if (month < 0) return year - 3760;  // Tishri to Elul: mostly in the later Gregorian year
  if (month == 6 && !HebrewLeap(year)) month = 5;  // Adar II in a common year is its Adar
  int days = HebrewMonthDays(year, month);
  if (day < 0) day = 15;
  if (day < 1 || day > days) return std::nullopt;
  Days d = HebrewNewYear(year) + day - 1;
  for (int m = 0; m < month; ++m) d += HebrewMonthDays(year, m);
  return GregorianYearFromFixed(d);
}

std::optional<int> FrenchToGregorianYear(int year, int month, int day) {
  if (year < 1 || year > 9999) return std::nullopt;
  if (month < 0) return year + 1792;  // Vendemiaire to Fructidor: mostly the later year
  if (day < 0) day = month == 12 ? 3 : 15;
  int days = month == 12 ? 6 : 30;
  if (day < 1 || day > days) return std::nullopt;
  return GregorianYearFromFixed(FrenchNewYear(year) + month * 30 + day - 1);
}

}  // namespace zt::gedcom
