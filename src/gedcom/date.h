// GEDCOM dates to the database's 15-character date texts, whose last four characters are the
// year a chart uses ("abt 1850", "12 MAR 1850", "bet 1840-1850", "-44").
#pragma once

#include <string>
#include <string_view>

namespace zt::gedcom {

inline constexpr std::size_t kDateWidth = 15;

struct NormalisedDate {
  std::string text;        // at most 15 characters; empty when the date gives no year
  bool repaired = false;   // the date was not in a standard form, or had to be shortened
  bool shortened = false;  // only shortened: its note is a line of that kind
  std::string note;        // for the report: what was done (empty when nothing)
};

// Reads any GEDCOM date form: plain dates, ABT/CAL/EST, BEF/AFT, BET .. AND, FROM .. TO, INT
// with its phrase, dual years (1750/51), B.C./BCE, calendar escapes (@#DJULIAN@, @#DHEBREW@,
// @#DFRENCH R@ and the 7.0 calendar words), any letter case, and the usual informal forms
// (ABOUT, CIRCA, C., 1850?, 12/03/1850, MAR 12, 1850).
NormalisedDate NormaliseDate(std::string_view value);

}  // namespace zt::gedcom
