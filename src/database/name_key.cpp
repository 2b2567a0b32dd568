// The name key rule, position by position as the main program builds it (positions from 1).
#include "database/name_key.h"

#include "fileutil/word_table.h"
#include "platform/text.h"

namespace zt::database {

namespace {

// Position (from 1) of the first occurrence of what in s; 0 when absent, 1 for an empty what.
std::size_t InStr(std::string_view s, std::string_view what) {
  const std::size_t at = s.find(what);
  return at == std::string_view::npos ? 0 : at + 1;
}

bool OneOf(const std::string& word, const std::vector<std::string>& list) {
  for (const std::string& w : list) {
    if (w == word) return true;
  }
  return false;
}

}  // namespace

NameKeyRule NameKeyRule::FromWords(const WordTable& words, std::string_view surname_open,
                                   std::string_view surname_close) {
  NameKeyRule rule;
  rule.surname_open = surname_open;
  rule.surname_close = surname_close;
  for (int n = 11; n <= 22; ++n) rule.particles.push_back(words.Word(n));
  for (int n = 25; n <= 33; ++n) rule.suffixes.push_back(words.Word(n));
  return rule;
}

std::string BuildNameKey(std::string_view name_in, const NameKeyRule& rule) {
  const std::string name = FitWidth(name_in, 40);
  auto ch = [&](std::size_t p) { return name[p - 1]; };
  std::string key(10, ' ');

  // Given-name part: up to and including the first blank, five characters at most.
  std::size_t i = InStr(name, " ");
  if (i < 2 || i > 5) i = 5;
  key.replace(5, i, name.substr(0, i));

  // A surname between the marks.
  const std::size_t o = InStr(name, rule.surname_open);
  const std::size_t c = InStr(name, rule.surname_close);
  if (o > 0 && c > o && o <= 38) {
    key.replace(0, 5, FitWidth(name.substr(o, c - o - 1), 5));
    return Upper(key);
  }

  // Otherwise the last word that is neither an abbreviation nor a suffix, with its particle.
  std::size_t p = 40;
  std::size_t z = 0;
  for (;;) {
    while (p > 2 && ch(p) == ' ') --p;
    z = p;
    while (p > 1 && ch(p) != ' ') --p;
    if (p < 5) break;
    if (ch(z) == '.') continue;
    if (OneOf(Upper(name.substr(p, 3)), rule.suffixes)) continue;
    std::size_t q = p;
    while (q > 2 && ch(q) == ' ') --q;
    if (q < 3) break;
    std::size_t r = q;
    while (r > 1 && ch(r) != ' ') --r;
    if (r < 2) break;
    if (OneOf(Upper(name.substr(r, q - r)), rule.particles)) p = r;
    break;
  }
  std::size_t n = z > p ? z - p : 0;
  if (n > 5) n = 5;
  if (n < 1) n = 5;
  if (p > 1) {
    key.replace(0, n, name.substr(p, n));
  } else {
    key.replace(0, 5, name.substr(0, 5));
  }
  if (key[3] == ',') key[3] = ' ';
  if (key[4] == ',') key[4] = ' ';
  return Upper(key);
}

}  // namespace zt::database
