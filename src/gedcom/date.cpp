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
  int dual_year = -1;  // the later year of a dual year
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

int FullDual(int first, int second, int digits) {
  if (digits >= 4) return second;
  int base = digits == 1 ? 10 : 100;
  int y = first - first % base + second;
  if (y <= first) y += base;
  return y;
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
  for (std::size_t k = b; k < e; ++k) {
    if (t[k].kind == Token::kNumber) numbers.push_back(&t[k]);
  }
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
  if (year->dual >= 0) d.dual_year = FullDual(year->number, year->dual, year->dual_digits);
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

Shape ReadShape(const std::vector<Token>& t, bool odd, bool stray) {
  Shape sh;
  std::string w = !t.empty() && t[0].kind == Token::kWord ? t[0].text : std::string();
  if (w == "ABT" || w == "ABOUT" || w == "CA" || w == "C" || w == "CIRCA" || w == "CIR") {
    sh.qualifier = "abt";
    sh.informal = w != "ABT";
    sh.begin = 1;
  } else if (w == "CAL" || w == "EST" || w == "BEF" || w == "AFT" || w == "INT" || w == "TO") {
    sh.qualifier = w;
    for (char& c : sh.qualifier) c = static_cast<char>(c - 'A' + 'a');
    sh.begin = 1;
  } else if (w == "BEFORE" || w == "AFTER") {
    sh.qualifier = w == "BEFORE" ? "bef" : "aft";
    sh.informal = true;
    sh.begin = 1;
  } else if (w == "BET" || w == "BETWEEN" || w == "FROM") {
    sh.qualifier = w == "FROM" ? "from" : "bet";
    sh.informal = w == "BETWEEN";
    sh.begin = 1;
    const char* joint = w == "FROM" ? "TO" : "AND";
    for (std::size_t k = 1; k < t.size(); ++k) {
      if (t[k].kind == Token::kWord && t[k].text == joint) {
        sh.second = k + 1;
        sh.pair = true;
        break;
      }
    }
  } else if (t.size() == 3 && t[0].kind == Token::kNumber && t[1].kind == Token::kDash &&
             t[2].kind == Token::kNumber && t[0].text.size() == 4 && t[2].text.size() == 4) {
    // "1840-1850": an informal range.
    sh.qualifier = "bet";
    sh.second = 2;
    sh.pair = true;
    sh.informal = true;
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
    r.repaired = true;
    r.note = Quoted(value) + "shortened to ";
  }
  if (r.repaired) r.note += "\"" + r.text + "\"";
  return r;
}

}  // namespace

NormalisedDate NormaliseDate(std::string_view value) {
  std::string s = Upper(Trim(value));
  if (s.empty()) return {};
  if (s.size() <= kDateWidth && AlreadyPlain(s)) return {std::move(s), false, {}};
  bool odd = false, stray = false;
  std::vector<Token> t = Tokenise(s, odd, stray);
  Shape sh = ReadShape(t, odd, stray);
  if (!sh.pair) return WriteSingle(value, sh, ReadSimple(t, sh.begin, t.size()));
  // The joint word (AND, TO) or the dash sits just before the second date.
  return WritePair(value, sh, ReadSimple(t, sh.begin, sh.second - 1),
                   ReadSimple(t, sh.second, t.size()));
}

}  // namespace zt::gedcom
