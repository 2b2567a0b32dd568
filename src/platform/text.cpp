// Byte-string helpers and the number rules.
#include "platform/text.h"

#include <algorithm>
#include <limits>

namespace zt {
namespace {

// Numbers typed or read from files may be absurdly long; they saturate instead of overflowing.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Only blanks are removed here and in TrimLeft; tabs and line ends stay.
std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string Trim(std::string_view s) {
  return TrimLeft(TrimRight(s));
}

// Only a to z change, whatever the locale; bytes above 127 pass through and the length stays the
// same.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string FitWidth(std::string_view s, std::size_t n) {
  // With a width of 4, "abcdef" becomes "abcd" and "ab" gets two blanks.
  std::string out(s.substr(0, std::min(n, s.size())));
  out.resize(n, ' ');
  return out;
}

// Blanks may stand after the sign and between digits, and the first other character ends the
// number: " - 1 2x9" gives -12. Without digits the result is 0.
std::int32_t WholeNumber(std::string_view s) {
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  std::int64_t value = 0;
  for (;;) {
    skip_blanks();
    if (i >= s.size() || s[i] < '0' || s[i] > '9') break;
    // Clamp rather than overflow: a 40-digit "year" is nonsense either way.
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (s[i] - '0');
    ++i;
  }
  // Once past 2^40 the value stops growing while the remaining digits are still consumed; it is
  // far outside 32 bits by then, so the clamp yields the limit.
  return Clamp32(negative ? -value : value);
}

// Unlike in WholeNumber, a blank after the first digit ends the number: "1 2" gives 1.
std::int32_t DecimalAnswer(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  // Whole part and fraction are kept as digit strings so that the half-to-even decision is
  // exact (2.5 is exactly a half; binary floating point would not be trusted with 0.5000001).
  std::string whole, frac;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') whole += s[i++];
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') frac += s[i++];
  }
  std::int64_t exponent = 0;
  // An exponent counts only after a digit of the number and with a digit of its own: "e5" gives 0
  // and "3e" gives 3.
  if (!(whole.empty() && frac.empty()) && i < s.size() &&
      (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    bool eneg = false;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) eneg = s[j++] == '-';
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
        if (exponent < 100000) exponent = exponent * 10 + (s[j] - '0');
        ++j;
      }
      if (eneg) exponent = -exponent;
    }
  }
  // Shift the decimal point by the exponent.
  std::string digits = whole + frac;
  // The number of digits left of the decimal point. For "1.25e1" the digits are 125 and point is
  // 2, so int_part is "12" and rest is "5"; the tie keeps the even 12.
  std::int64_t point = static_cast<std::int64_t>(whole.size()) + exponent;
  if (point > 20)
    return negative ? std::numeric_limits<std::int32_t>::min()
                    : std::numeric_limits<std::int32_t>::max();
  std::string int_part, rest;
  if (point <= 0) {
    // "25e-3" has point -1, so one zero goes in front and the fraction is "025".
    rest = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else {
    std::size_t p = static_cast<std::size_t>(point);
    // "3e2" needs three whole digits, so "3" is filled up to "300".
    if (digits.size() < p) digits.resize(p, '0');
    int_part = digits.substr(0, p);
    rest = digits.substr(p);
  }
  std::int64_t value = 0;
  for (char c : int_part) {
    if (value < (std::int64_t{1} << 40)) value = value * 10 + (c - '0');
  }
  // Round half to even on the fraction digits.
  if (!rest.empty()) {
    int first = rest[0] - '0';
    bool beyond = rest.find_first_not_of('0', 1) != std::string::npos;
    // So 2.5 gives 2, 3.5 gives 4 and 2.51 gives 3. The sign is applied afterwards, which makes
    // -2.5 give -2.
    if (first > 5 || (first == 5 && (beyond || (value % 2) == 1))) ++value;
  }
  return Clamp32(negative ? -value : value);
}

std::string FormatNumber(std::int64_t n) {
  std::string digits = std::to_string(n);
  // A blank takes the place of the minus sign: 5 becomes " 5 " and -5 becomes "-5 ".
  if (n >= 0) digits.insert(digits.begin(), ' ');
  digits += ' ';
  return digits;
}

std::string EncodeCode(std::int32_t code) {
  auto u = static_cast<std::uint32_t>(code);
  std::string out(4, '\0');
  // The highest byte comes first: 258 is stored as 0, 0, 1, 2. The unsigned copy gives negative
  // codes their two's complement bytes.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((u >> (24 - 8 * i)) & 0xFF);
  return out;
}

std::int32_t DecodeCode(std::string_view b) {
  std::uint32_t u = 0;
  // Bytes after the fourth are ignored, and a shorter string fills the low end: the bytes 1, 2
  // alone give 258. The unsigned cast keeps a byte above 127 from spreading its sign over the
  // higher bits.
  for (std::size_t i = 0; i < 4 && i < b.size(); ++i)
    u = (u << 8) | static_cast<unsigned char>(b[i]);
  return static_cast<std::int32_t>(u);
}

}  // namespace zt
