// The date normaliser. A date is read as tokens, then written again in the short form:
// qualifier, day, month, year, shortened from the left side until it fits 15 characters.
#include "gedcom/date.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "gedcom/calendars.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

enum class Cal { kGregorian, kJulian, kHebrew, kFrench, kOther };

struct Token {
  enum Kind { kNumber, kWord, kDash, kSlash } kind;
  std::string text;
  int number = 0;
  int dual = -1;  // second part of a dual year such as 1750/51, as written
  int dual_digits = 0;
  bool ordinal = false;  // "11TH", "1ST": a day or a century, never a year
  bool plus = false;     // "1850+": that year or later
};

constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<const char*, 13> kFrenchMonths = {"VEND", "BRUM", "FRIM", "NIVO", "PLUV",
                                                       "VENT", "GERM", "FLOR", "PRAI", "MESS",
                                                       "THER", "FRUC", "COMP"};
constexpr std::array<const char*, 13> kHebrewMonths = {
    "TSH", "CSH", "KSL", "TVT", "SHV", "ADR", "ADS", "NSN", "IYR", "SVN", "TMZ", "AAV", "ELL"};

// One date of a possible pair (BET a AND b, FROM a TO b).
struct Simple {
  Cal cal = Cal::kGregorian;
  std::string day, month;  // as written out: "12", "MAR"
  int month_index = -1;    // within the calendar's month list
  std::optional<int> year;
  int dual_year = -1;   // the later year of a dual year
  int year_digits = 0;  // as written
  bool bc = false;
  bool informal = false;
  std::string why;  // first reason it was informal
};

std::optional<Cal> CalendarWord(std::string_view w) {
  std::string s(w);
  if (s.size() > 4 && s.rfind("@#D", 0) == 0) s = s.substr(3, s.size() - 4);
  if (s == "GREGORIAN") return Cal::kGregorian;
  if (s == "JULIAN") return Cal::kJulian;
  if (s == "HEBREW") return Cal::kHebrew;
  if (s == "FRENCH R" || s == "FRENCH_R") return Cal::kFrench;
  if (w.rfind("@#", 0) == 0 || s == "ROMAN" || s == "UNKNOWN" || (!s.empty() && s[0] == '_')) {
    return Cal::kOther;
  }
  return std::nullopt;
}

int MonthIndex(std::string_view w, Cal cal) {
  if (cal == Cal::kFrench) {
    for (std::size_t i = 0; i < kFrenchMonths.size(); ++i) {
      if (w == kFrenchMonths[i]) return static_cast<int>(i);
    }
    return -1;
  }
  if (cal == Cal::kHebrew) {
    for (std::size_t i = 0; i < kHebrewMonths.size(); ++i) {
      if (w == kHebrewMonths[i]) return static_cast<int>(i);
    }
    return -1;
  }
  if (w.size() < 3) return -1;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    std::string_view m = kMonths[i];
    if (w.substr(0, 3) != m) continue;
    // JAN, JANUARY and JAN. all name January; JANX does not.
    static constexpr std::array<const char*, 12> kFull = {
        "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
    std::string_view full = kFull[i];
    if (w.size() == 3 || (w.size() <= full.size() && full.substr(0, w.size()) == w)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Splits the upper-cased value into tokens; phrases in parentheses are left out and calendar
// escapes stay whole ("@#DFRENCH R@" has a blank inside).
std::vector<Token> Tokenise(const std::string& s, bool& odd, bool& stray) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '(') {
      std::size_t close = s.find(')', i);
      i = close == std::string::npos ? s.size() : close + 1;
      continue;
    }
    if (c == '@' && s.compare(i, 2, "@#") == 0) {
      std::size_t close = s.find('@', i + 2);
      std::size_t end = close == std::string::npos ? s.size() : close + 1;
      out.push_back({Token::kWord, s.substr(i, end - i)});
      i = end;
      continue;
    }
    if (c >= '0' && c <= '9') {
      Token t{Token::kNumber, ""};
      std::size_t j = i;
      long long v = 0;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
        if (v < 1000000) v = v * 10 + (s[j] - '0');
        ++j;
      }
      t.number = static_cast<int>(v);
      if (j + 1 < s.size() && s[j] == '/' && s[j + 1] >= '0' && s[j + 1] <= '9') {
        std::size_t k = j + 1;
        int d = 0, digits = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
          if (digits < 6) d = d * 10 + (s[k] - '0');
          ++digits;
          ++k;
        }
        // A slash between one- or two-digit numbers is a day/month/year date, not a dual year.
        if (j - i >= 3 && (digits <= 2 || digits == 4) && (k >= s.size() || s[k] != '/')) {
          t.dual = d;
          t.dual_digits = digits;
          j = k;
        }
      }
      t.text = s.substr(i, j - i);
      // An ordinal's letters belong to its number ("18TH CENTURY", "11TH MARCH 1850").
      for (const char* suffix : {"ST", "ND", "RD", "TH"}) {
        if (s.compare(j, 2, suffix) == 0 &&
            (j + 2 >= s.size() || s[j + 2] < 'A' || s[j + 2] > 'Z')) {
          t.ordinal = true;
          j += 2;
          break;
        }
      }
      if (j < s.size() && s[j] == '+') {
        t.plus = true;
        stray = true;  // read as "or later" only where it stands alone
        ++j;
      }
      out.push_back(t);
      i = j;
      continue;
    }
    if ((c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      std::size_t j = i;
      while (j < s.size() && ((s[j] >= 'A' && s[j] <= 'Z') || s[j] == '_' || s[j] == '.' ||
                              static_cast<unsigned char>(s[j]) >= 0x80)) {
        ++j;
      }
      std::string w = s.substr(i, j - i);
      // Keep dots inside B.C. and A.D.; drop a final dot of an abbreviation (ABT., SEPT.).
      if (w != "B.C." && w != "B.C.E." && w != "A.D." && !w.empty() && w.back() == '.') {
        if (w.find('.') == w.size() - 1) w.pop_back();
      }
      out.push_back({Token::kWord, w});
      i = j;
      continue;
    }
    if (c == '-')
      out.push_back({Token::kDash, "-"});
    else if (c == '&')
      out.push_back({Token::kWord, "AND"});  // "between 1014 &1020"
    else if (c == '/')
      out.push_back({Token::kSlash, "/"});
    else if (c == '?')
      odd = true;  // "1850?" reads as about 1850
    else if (c != ' ' && c != ',' && c != '.')
      stray = true;
    ++i;
  }
  return out;
}

// A short second year (1671 AND 74, 1763/65) completed from the first: the year with those
// last digits at or after the first within its century; past the century's end, a range's
// end runs on into the next one (1695 AND 05), a dual year only to the next year (1699/00).
// -1 when there is none (1647/16).
int Completed(int first, int second, int digits, bool range) {
  if (digits >= 4) return second;
  const int base = digits == 1 ? 10 : 100;
  const int same = first - first % base + second;
  if (same >= first) return same;
  const int next = same + base;
  return range || next == first + 1 ? next : -1;
}

void MarkInformal(Simple& d, const char* why) {
  if (!d.informal) d.why = why;
  d.informal = true;
}

// The words of one date: its calendar, era and month; numbers are left for ReadNumbers.
void ReadWords(const std::vector<Token>& t, std::size_t b, std::size_t e, Simple& d) {
  for (std::size_t k = b; k < e; ++k) {
    const Token& tok = t[k];
    if (tok.kind == Token::kNumber) continue;
    if (tok.kind != Token::kWord) {
      MarkInformal(d, "separators in the date");
      continue;
    }
    if (auto cal = CalendarWord(tok.text)) {
      d.cal = *cal;
      continue;
    }
    if (tok.text == "B.C." || tok.text == "BC" || tok.text == "BCE" || tok.text == "B.C.E.") {
      d.bc = true;
      continue;
    }
    if (tok.text == "AD" || tok.text == "A.D." || tok.text == "CE") continue;
    int m = MonthIndex(tok.text, d.cal);
    if (m < 0 && d.cal == Cal::kGregorian) {
      // A Hebrew or French month without its escape still tells its calendar.
      if (MonthIndex(tok.text, Cal::kHebrew) >= 0)
        d.cal = Cal::kHebrew;
      else if (MonthIndex(tok.text, Cal::kFrench) >= 0)
        d.cal = Cal::kFrench;
      if (d.cal != Cal::kGregorian) {
        m = MonthIndex(tok.text, d.cal);
        MarkInformal(d, "month name without its calendar");
      }
    }
    if (m >= 0 && d.month_index < 0) {
      d.month_index = m;
      d.month = d.cal == Cal::kFrench   ? kFrenchMonths[static_cast<std::size_t>(m)]
                : d.cal == Cal::kHebrew ? kHebrewMonths[static_cast<std::size_t>(m)]
                                        : kMonths[static_cast<std::size_t>(m)];
      if (tok.text != d.month) MarkInformal(d, "month written out");
      continue;
    }
    MarkInformal(d, "words the date does not know");
  }
}

// The day and year among the numbers of one date, once its month is known.
void ReadNumbers(const std::vector<Token>& t, std::size_t b, std::size_t e, Simple& d) {
  std::vector<const Token*> numbers;
  const Token* ordinal = nullptr;  // a day written "11TH"
  for (std::size_t k = b; k < e; ++k) {
    if (t[k].kind != Token::kNumber) continue;
    if (t[k].ordinal) {
      if (!ordinal) ordinal = &t[k];
      MarkInformal(d, "ordinal number");
      continue;
    }
    numbers.push_back(&t[k]);
  }
  if (ordinal && d.month_index >= 0 && numbers.size() == 1)
    numbers.insert(numbers.begin(), ordinal);
  if (numbers.empty()) return;
  const Token* year = nullptr;
  const Token* day = nullptr;
  if (d.month_index >= 0) {
    const Token* month = t.data() + e;
    for (std::size_t k = b; k < e; ++k) {
      if (t[k].kind == Token::kWord && MonthIndex(t[k].text, d.cal) >= 0) {
        month = &t[k];
        break;
      }
    }
    year = numbers.back();
    for (const Token* n : numbers) {
      if (n != year) {
        day = n;
        // Month before the day ("MAR 12, 1850") is an informal order.
        if (n > month) MarkInformal(d, "day after the month");
        break;
      }
    }
    if (numbers.size() > 2) MarkInformal(d, "more numbers than a date has");
    if (numbers.size() == 1 && year->text.size() <= 2 && year < month) {
      // "12 MAR": a day and no year. After the month ("DEC 90") it is a short year.
      MarkInformal(d, "no year");
      return;
    }
  } else if (numbers.size() == 1) {
    year = numbers[0];
  } else {
    // 12/03/1850, 1850-03-12: only the year can be trusted.
    MarkInformal(d, "numeric date; only its year kept");
    for (const Token* n : numbers) {
      if (n->text.size() >= 3) year = n;
    }
    if (!year) year = numbers.back();
  }
  if (day && (day->number < 1 || day->number > 31 || day->text.size() > 2)) {
    MarkInformal(d, "day out of range");
    day = nullptr;
  }
  if (day) d.day = std::to_string(day->number);
  d.year = year->number;
  d.year_digits = static_cast<int>(year->text.size());
  if (year->dual >= 0) {
    const int dual = Completed(year->number, year->dual, year->dual_digits, false);
    if (dual < year->number || dual - year->number >= 100) {
      MarkInformal(d, "dual year malformed; its first year kept");
    } else if (dual != year->number) {
      d.dual_year = dual;
      // The usual dual year is the year before and after the new year's day moved; any other
      // second year is told.
      if (dual != year->number + 1) MarkInformal(d, "dual year's second year completed");
    }
  }
}

// Reads one date (no qualifier) from tokens [b, e).
Simple ReadSimple(const std::vector<Token>& t, std::size_t b, std::size_t e) {
  Simple d;
  ReadWords(t, b, e, d);
  ReadNumbers(t, b, e, d);
  return d;
}

// Year a chart uses, and the year text: "1850", "1750/1751", "-44", "5610=1850".
struct YearText {
  std::optional<int> chart;
  std::string full;   // the longest form
  std::string brief;  // the form that gives up the dual year or the original calendar
};

// A year right-aligned in the four characters the chart reads it from.
std::string Pad4(const std::string& year) {
  return year.size() >= 4 ? year : std::string(4 - year.size(), ' ') + year;
}

// A year a converted calendar gives: astronomical (0 is 1 B.C.) to the database's form.
YearText ConvertedYear(int own, std::optional<int> astronomical, std::string& problem) {
  YearText y;
  if (!astronomical) {
    problem = "date not in its calendar";
    return y;
  }
  int g = *astronomical <= 0 ? *astronomical - 1 : *astronomical;
  if (g < -999) {
    problem = "year before 999 B.C. does not fit";
    return y;
  }
  if (g > 9999) {
    problem = "year out of range";
    return y;
  }
  y.chart = g;
  y.brief = std::to_string(g);
  y.full = std::to_string(own) + "=" + Pad4(y.brief);
  return y;
}

// The date's own day as a number, or -1.
int DayNumber(const Simple& d) {
  return d.day.empty() ? -1 : static_cast<int>(WholeNumber(d.day));
}

YearText YearOf(const Simple& d, std::string& problem) {
  YearText y;
  if (!d.year) return y;
  int year = *d.year;
  if (d.cal == Cal::kOther) {
    problem = "calendar not understood";
    return y;
  }
  if (d.cal == Cal::kHebrew || d.cal == Cal::kFrench) {
    auto convert = d.cal == Cal::kHebrew ? HebrewToGregorianYear : FrenchToGregorianYear;
    std::optional<int> g = convert(year, d.month_index, DayNumber(d));
    if (!g) g = convert(year, d.month_index, -1);  // a day past the month's end: its month
    return ConvertedYear(year, g, problem);
  }
  if (d.bc) {
    if (year > 999) {
      problem = "year before 999 B.C. does not fit";
      return y;
    }
    y.chart = -year;
    y.full = y.brief = "-" + std::to_string(year);
    return y;
  }
  if (year > 9999) {
    problem = "year out of range";
    return y;
  }
  if (d.dual_year >= 0 && d.dual_year <= 9999) {
    y.chart = d.dual_year;
    y.full = std::to_string(year) + "/" + Pad4(std::to_string(d.dual_year));
    y.brief = std::to_string(d.dual_year);
    return y;
  }
  y.chart = year;
  y.full = y.brief = std::to_string(year);
  return y;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The words of a date, then its year so that the last four characters are the year: a short
// year is padded with blanks ("aft  90", "5 MAY    5").
std::string Dated(std::initializer_list<std::string_view> words, const std::string& year) {
  std::string head = Join(words);
  if (head.empty()) return year;
  return head + " " + (year.size() < 3 ? std::string(3 - year.size(), ' ') : "") + year;
}

// "12 MAR 1850", "MAR 1850" and "1850" are by far the most common dates, and already in the
// form the database keeps: taken as they stand.
bool AlreadyPlain(std::string_view s) {
  auto digits = [](std::string_view d, std::size_t lo, std::size_t hi) {
    if (d.size() < lo || d.size() > hi || d[0] == '0') return false;
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::size_t last = s.rfind(' ');
  if (last == std::string_view::npos) return digits(s, 3, 4);
  if (!digits(s.substr(last + 1), 3, 4)) return false;
  std::string_view rest = s.substr(0, last);
  std::size_t blank = rest.find(' ');
  std::string_view month = blank == std::string_view::npos ? rest : rest.substr(blank + 1);
  if (blank != std::string_view::npos && !digits(rest.substr(0, blank), 1, 2)) return false;
  if (blank != std::string_view::npos && WholeNumber(rest.substr(0, blank)) > 31) return false;
  return std::any_of(kMonths.begin(), kMonths.end(), [&](const char* m) { return month == m; });
}

// The qualifier of a date and where its one or two dates lie among the tokens.
struct Shape {
  std::string qualifier;   // written in lower case, as the database's own dates are
  bool informal = false;   // written other than GEDCOM writes it
  std::size_t begin = 0;   // first token of the first date
  bool pair = false;       // BET .. AND, FROM .. TO, 1840-1850
  std::size_t second = 0;  // first token of the second date of a pair
};

// The qualifier a word names, in the database's lower case; empty for none. `informal` tells
// a word GEDCOM does not write.
std::string QualifierOf(std::string_view w, bool& informal) {
  informal = false;
  if (w == "ABT") return "abt";
  if (w == "CAL" || w == "EST" || w == "BEF" || w == "AFT" || w == "INT" || w == "TO" ||
      w == "BET" || w == "FROM") {
    std::string q(w);
    for (char& c : q) c = static_cast<char>(c - 'A' + 'a');
    return q;
  }
  informal = true;
  if (w == "ABOUT" || w == "CA" || w == "C" || w == "CIRCA" || w == "CIR" || w == "APPROX")
    return "abt";
  if (w == "BEFORE") return "bef";
  if (w == "AFTER") return "aft";
  if (w == "BETWEEN") return "bet";
  if (w == "ESTIMATED") return "est";
  if (w == "CALCULATED") return "cal";
  return {};
}

// A number that can be a year: three or four digits ("782"), not a day or an ordinal.
bool YearLike(const Token& t) {
  return t.kind == Token::kNumber && !t.ordinal && t.text.size() >= 3 && t.text.size() <= 4;
}

// "1840-1850", "30 APR 782 - 783", "JAN-MAR 1850", "1840-50": one dash between two dates, each
// with a month or a year (a year on the right), read as a range. Numeric dates (1850-03-12)
// have two dashes or no year on the right.
std::size_t DashRange(const std::vector<Token>& t, std::size_t begin) {
  std::size_t dash = 0, dashes = 0;
  for (std::size_t k = begin; k < t.size(); ++k) {
    if (t[k].kind == Token::kDash) {
      dash = k;
      ++dashes;
    }
    if (t[k].kind == Token::kSlash) return 0;
  }
  if (dashes != 1 || dash == begin || dash + 1 >= t.size()) return 0;
  auto has = [&](std::size_t b, std::size_t e, auto pred) {
    for (std::size_t k = b; k < e; ++k) {
      if (pred(t[k])) return true;
    }
    return false;
  };
  const auto month = [](const Token& x) {
    return x.kind == Token::kWord && MonthIndex(x.text, Cal::kGregorian) >= 0;
  };
  // A month alone on the left is a range only to a month on the right ("MAR-1850" is March).
  const bool left =
      has(begin, dash, YearLike) || (has(begin, dash, month) && has(dash + 1, t.size(), month));
  const bool right_year = has(dash + 1, t.size(), YearLike);
  // "1840-50": a short end completes from a bare year before it, within its century.
  const bool short_end = dash == begin + 1 && YearLike(t[begin]) && dash + 2 == t.size() &&
                         t[dash + 1].kind == Token::kNumber && t[dash + 1].text.size() == 2 &&
                         t[begin].number % 100 <= t[dash + 1].number;
  return left && (right_year || short_end) ? dash + 1 : 0;
}

Shape ReadShape(const std::vector<Token>& t, bool odd, bool stray) {
  Shape sh;
  // Words before the qualifier that no date has ("soon bef.", "WFT Est.") are passed over.
  std::size_t q = 0;
  bool informal = false;
  while (q < t.size() && t[q].kind == Token::kWord && !CalendarWord(t[q].text) &&
         MonthIndex(t[q].text, Cal::kGregorian) < 0 && QualifierOf(t[q].text, informal).empty())
    ++q;
  if (q == t.size()) q = 0;
  std::string w = q < t.size() && t[q].kind == Token::kWord ? t[q].text : std::string();
  sh.qualifier = QualifierOf(w, informal);
  if (sh.qualifier.empty()) {
    q = 0;
  } else {
    sh.informal = informal || q > 0;
    sh.begin = q + 1;
  }
  if (sh.qualifier == "bet" || sh.qualifier == "from") {
    const char* joint = sh.qualifier == "from" ? "TO" : "AND";
    for (std::size_t k = sh.begin; k < t.size(); ++k) {
      if (t[k].kind == Token::kWord && t[k].text == joint) {
        sh.second = k + 1;
        sh.pair = true;
        break;
      }
    }
  }
  if (!sh.pair && sh.qualifier != "to") {
    if (std::size_t second = DashRange(t, sh.begin)) {
      if (sh.qualifier.empty()) sh.qualifier = "bet";
      sh.second = second;
      sh.pair = true;
      sh.informal = true;
    }
  }
  if (odd && sh.qualifier.empty()) {
    sh.qualifier = "abt";
    sh.informal = true;
  }
  if (stray) sh.informal = true;
  return sh;
}

// The start of every report note: the date as the file wrote it.
std::string Quoted(std::string_view value) {
  return "date \"" + std::string(Trim(value)).substr(0, 40) + "\" ";
}

NormalisedDate Blank(std::string_view value, const std::string& problem) {
  NormalisedDate r;
  r.repaired = true;
  r.note = Quoted(value) + (problem.empty() ? "has no year" : problem) + "; left blank";
  return r;
}

// A range within one year keeps its months: "bet MAY 1979" for one month, "MAY-AUG 1979" for
// two (the dash says it is a range; "bet MAY-AUG 1979" would not fit), else "bet 1979". A
// converted calendar's months do not stand beside the chart year.
std::string WithinOneYear(const Shape& sh, const Simple& first, const Simple& second,
                          const YearText& y) {
  const bool converted = first.cal == Cal::kHebrew || first.cal == Cal::kFrench ||
                         second.cal == Cal::kHebrew || second.cal == Cal::kFrench;
  if (!converted && !first.month.empty() && !second.month.empty() && first.cal == second.cal) {
    if (first.month == second.month) return Dated({sh.qualifier, first.month}, y.brief);
    return Dated({first.month + "-" + second.month}, y.brief);
  }
  return Dated({sh.qualifier}, y.brief);
}

// A pair of dates: both years when they differ, else the one; an end without a year leaves
// the other as a bound.
NormalisedDate WritePair(std::string_view value, const Shape& sh, const Simple& first,
                         const Simple& second) {
  std::string problem;
  YearText y1 = YearOf(first, problem);
  YearText y2 = YearOf(second, problem);
  if (!y1.chart && !y2.chart) return Blank(value, problem);
  NormalisedDate r;
  if (first.informal || second.informal || sh.informal) {
    r.repaired = true;
    r.note = Quoted(value) + "read as ";
  }
  const bool from = sh.qualifier == "from";
  if (!y2.chart) {
    r.text = Dated({from ? "from" : "aft"}, y1.brief);
  } else if (!y1.chart) {
    r.text = Dated({from ? "to" : "bef"}, y2.brief);
  } else if (*y1.chart == *y2.chart) {
    r.text = WithinOneYear(sh, first, second, y2);
  } else {
    r.text = Dated({sh.qualifier}, y1.brief + "-" + Pad4(y2.brief));
  }
  if (r.text.size() > kDateWidth) r.text = y2.brief;
  if (r.repaired) r.note += "\"" + r.text + "\"";
  return r;
}

// One date: the longest form that fits, each step giving up the least useful part. A
// converted calendar keeps its own year beside the chart year, and its day and month never
// stand beside the chart year alone.
NormalisedDate WriteSingle(std::string_view value, const Shape& sh, const Simple& d) {
  std::string problem;
  YearText y = YearOf(d, problem);
  if (!y.chart) return Blank(value, problem);
  NormalisedDate r;
  if (d.informal || sh.informal) {
    r.repaired = true;
    r.note = Quoted(value) + "(" + (d.informal ? d.why : std::string("informal qualifier")) +
             ") read as ";
  }
  const std::string& q = sh.qualifier;
  const bool converted = d.cal == Cal::kHebrew || d.cal == Cal::kFrench;
  const std::array<std::string, 6> candidates =
      converted ? std::array<std::string, 6>{Dated({q, d.day, d.month}, y.full),
                                             Dated({q, d.month}, y.full),
                                             Dated({q}, y.full),
                                             Dated({q}, y.brief),
                                             Dated({}, y.full),
                                             Dated({}, y.brief)}
                : std::array<std::string, 6>{
                      Dated({q, d.day, d.month}, y.full), Dated({q, d.day, d.month}, y.brief),
                      Dated({q, d.month}, y.brief),       Dated({q}, y.brief),
                      Dated({d.day, d.month}, y.brief),   Dated({}, y.brief)};
  for (const auto& c : candidates) {
    if (c.size() <= kDateWidth) {
      r.text = c;
      break;
    }
  }
  if (r.text != candidates[0] && !r.repaired) {
    r.repaired = r.shortened = true;
    r.note = Quoted(value) + "to ";
  }
  if (r.repaired) r.note += "\"" + r.text + "\"";
  return r;
}

// "@#DJULIAN@ ABT 1250", "@#DJULIAN@ BET 1014 AND 1020": programs that write the calendar
// before the qualifier (GEDCOM puts it after) mean it for the date, and for both dates of a
// pair. The calendar is moved to where GEDCOM writes it; true when it was.
bool CalendarBeforeQualifier(std::vector<Token>& t) {
  if (t.size() < 3 || t[0].kind != Token::kWord || !CalendarWord(t[0].text)) return false;
  bool informal = false;
  std::size_t q = 1;
  while (q < t.size() && t[q].kind == Token::kWord && !CalendarWord(t[q].text) &&
         MonthIndex(t[q].text, Cal::kGregorian) < 0 && QualifierOf(t[q].text, informal).empty())
    ++q;
  if (q >= t.size() || t[q].kind != Token::kWord) return false;
  const std::string qualifier = QualifierOf(t[q].text, informal);
  if (qualifier.empty()) return false;
  const Token calendar = t[0];
  t.erase(t.begin());
  t.insert(t.begin() + static_cast<long>(q), calendar);  // just after the qualifier
  const char* joint = qualifier == "bet" ? "AND" : qualifier == "from" ? "TO" : nullptr;
  for (std::size_t k = q + 1; joint && k + 1 < t.size(); ++k) {
    if (t[k].kind == Token::kWord && t[k].text == joint) {
      if (!CalendarWord(t[k + 1].text)) t.insert(t.begin() + static_cast<long>(k + 1), calendar);
      break;
    }
  }
  return true;
}

// "18TH CENTURY", "18TH C.": an estimate in the middle of the century (1701 to 1800 is the
// 18th), never the year 18.
std::optional<NormalisedDate> Century(std::string_view value, const std::vector<Token>& t) {
  for (std::size_t k = 0; k + 1 < t.size(); ++k) {
    if (!t[k].ordinal || t[k + 1].kind != Token::kWord) continue;
    const std::string& w = t[k + 1].text;
    if (w != "CENTURY" && w != "CENT" && w != "C") continue;
    NormalisedDate r;
    r.repaired = true;
    if (t[k].number < 1 || t[k].number > 99) {
      r.note = Quoted(value) + "names no century that fits; left blank";
      return r;
    }
    r.text = "est " + std::to_string((t[k].number - 1) * 100 + 50);
    r.note = Quoted(value) + "(a century) read as \"" + r.text + "\"";
    return r;
  }
  return std::nullopt;
}

// "1850+": that year or later, "aft 1850"; a short number with a plus ("10+") is an age or a
// count, not a year.
std::optional<NormalisedDate> OrLater(std::string_view value, const std::vector<Token>& t) {
  if (t.size() != 1 || !t[0].plus) return std::nullopt;
  NormalisedDate r;
  r.repaired = true;
  if (!YearLike(t[0])) {
    r.note = Quoted(value) + "is no year; left blank";
    return r;
  }
  r.text = Dated({"aft"}, t[0].text);
  r.note = Quoted(value) + "(that year or later) read as \"" + r.text + "\"";
  return r;
}

}  // namespace

NormalisedDate NormaliseDate(std::string_view value) {
  std::string s = Upper(Trim(value));
  if (s.empty()) return {};
  if (s.size() <= kDateWidth && AlreadyPlain(s)) return {std::move(s), false, false, {}};
  bool odd = false, stray = false;
  std::vector<Token> t = Tokenise(s, odd, stray);
  stray = CalendarBeforeQualifier(t) || stray;
  if (std::optional<NormalisedDate> c = Century(value, t)) return *c;
  if (std::optional<NormalisedDate> p = OrLater(value, t)) return *p;
  Shape sh = ReadShape(t, odd, stray);
  if (!sh.pair) return WriteSingle(value, sh, ReadSimple(t, sh.begin, t.size()));
  // The joint word (AND, TO) or the dash sits just before the second date.
  Simple first = ReadSimple(t, sh.begin, sh.second - 1);
  Simple second = ReadSimple(t, sh.second, t.size());
  if (!first.year && second.year && !first.month.empty()) {
    // "JAN-MAR 1850": the months share the year written after the last.
    first.year = second.year;
    first.year_digits = second.year_digits;
    first.bc = second.bc;
  }
  const bool reckoned = [](Cal c) { return c == Cal::kGregorian || c == Cal::kJulian; }(first.cal);
  if (first.year && second.year && !first.bc && !second.bc && reckoned && first.cal == second.cal &&
      first.year_digits >= 3 && second.year_digits <= 2) {
    second.year = Completed(*first.year, *second.year, second.year_digits, true);
    second.year_digits = 4;
    MarkInformal(second, "short year completed from the first");
  }
  return WritePair(value, sh, first, second);
}

}  // namespace zt::gedcom
