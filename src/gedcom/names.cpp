// Name splitting, shortening and surname marking.
#include "gedcom/names.h"

#include <algorithm>

#include "platform/text.h"

namespace zt::gedcom {
namespace {

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (w.empty()) continue;
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::string Build(const std::vector<std::string>& before, const std::string& surname,
                  const std::vector<std::string>& after) {
  std::vector<std::string> all = before;
  all.push_back(surname);
  all.insert(all.end(), after.begin(), after.end());
  return JoinWords(all);
}

// A given name in `room` characters: up to a hyphen or blank that leaves it in room
// ("Charlotte-Élisabeth" → "Charlotte"), else its initial ("B."), else nothing.
std::string CutGiven(const std::string& given, std::size_t room) {
  if (given.size() <= room) return given;
  std::size_t at = given.find_last_of("- ", room);
  while (at != std::string::npos && at > 0 && (given[at - 1] == '-' || given[at - 1] == ' ')) --at;
  if (at != std::string::npos && at > 0 && at <= room) return given.substr(0, at);
  return room >= 2 ? given.substr(0, 1) + "." : std::string();
}

// Brackets the file wrote in a name ("John [Jack] /Smith/") would read as the key rule's
// surname marks: they become parentheses.
std::vector<std::string> WithoutMarks(std::vector<std::string> words, std::string_view open,
                                      std::string_view close) {
  for (std::string& w : words) {
    for (auto [mark, plain] : {std::pair{open, "("}, std::pair{close, ")"}}) {
      if (mark.empty()) continue;
      for (std::size_t at = w.find(mark); at != std::string::npos; at = w.find(mark, at + 1))
        w.replace(at, mark.size(), plain);
    }
  }
  return words;
}

}  // namespace

NameParts SplitName(std::string_view value) {
  NameParts p;
  std::string v(value);
  for (char& c : v) {
    if (c == '\t') c = ' ';
  }
  std::size_t open = v.find('/');
  if (open == std::string::npos) {
    p.before = Words(v);
    return p;
  }
  std::size_t close = v.find('/', open + 1);
  std::string_view sv = v;
  std::string_view sur =
      close == std::string::npos ? sv.substr(open + 1) : sv.substr(open + 1, close - open - 1);
  p.before = Words(sv.substr(0, open));
  p.surname = Words(sur);
  if (close != std::string::npos) {
    // Further slashes ("/Smith/ or /Smyth/") are only text.
    std::string rest(sv.substr(close + 1));
    for (char& c : rest) {
      if (c == '/') c = ' ';
    }
    p.after = Words(rest);
  }
  p.has_surname = !p.surname.empty();
  return p;
}

NameParts NameFromPieces(std::string_view given, std::string_view surname,
                         std::string_view suffix) {
  NameParts p;
  p.before = Words(given);
  p.surname = Words(surname);
  p.after = Words(suffix);
  p.has_surname = !p.surname.empty();
  return p;
}

std::string WrittenName(const NameParts& parts) {
  return Build(parts.before, JoinWords(parts.surname), parts.after);
}

std::string CutAtWord(std::string_view text, std::size_t width) {
  std::string t = TrimRight(text);
  if (t.size() <= width) return t;
  std::size_t blank = t.rfind(' ', width);
  if (blank != std::string::npos && blank > 0) {
    std::string cut = TrimRight(std::string_view(t).substr(0, blank));
    if (!cut.empty()) return cut;
  }
  return t.substr(0, width);
}

ChosenName ChooseName(const NameParts& written, const NameKeyFn& key_of, std::string_view open,
                      std::string_view close) {
  NameParts parts = written;
  parts.before = WithoutMarks(written.before, open, close);
  parts.surname = WithoutMarks(written.surname, open, close);
  parts.after = WithoutMarks(written.after, open, close);
  ChosenName r;
  r.brackets = parts.before != written.before || parts.surname != written.surname ||
               parts.after != written.after;
  std::vector<std::string> before = parts.before;
  std::vector<std::string> after = parts.after;
  const std::string surname = JoinWords(parts.surname);

  // Shortens around a surname text (marked or not) until the name fits: middle given names
  // go first, then the suffix, then the name is cut at a word.
  auto fit = [](std::vector<std::string> b, const std::vector<std::string>& head,
                const std::string& sur, std::vector<std::string> a) {
    bool surname_first = b.empty() && !a.empty();
    std::vector<std::string>& given = surname_first ? a : b;
    auto build = [&] {
      std::vector<std::string> lead = b;
      lead.insert(lead.end(), head.begin(), head.end());
      return Build(lead, sur, a);
    };
    std::string name = build();
    while (name.size() > kNameWidth && given.size() > 1) {
      given.pop_back();
      name = build();
    }
    if (name.size() > kNameWidth && !surname_first && !a.empty()) {
      a.clear();
      name = build();
    }
    if (name.size() > kNameWidth && !given.empty()) {
      // The first given name gives way before the surname: cut at a hyphen or a blank, else
      // its initial, else left out.
      const std::size_t others = name.size() - given.front().size();
      given.front() =
          others + 2 <= kNameWidth ? CutGiven(given.front(), kNameWidth - others) : std::string();
      if (given.front().empty()) given.clear();
      name = build();
    }
    if (name.size() <= kNameWidth) return name;
    // Only a surname longer than the whole name is cut: at a word, unless that would lose the
    // start of the surname the key is made from.
    std::string cut = CutAtWord(name, kNameWidth);
    std::size_t at = name.find(sur);
    if (at != std::string::npos && cut.size() < at + std::min<std::size_t>(5, sur.size())) {
      cut = name.substr(0, kNameWidth);
    }
    return cut;
  };

  std::string plain = fit(before, {}, surname, after);
  r.shortened = plain != Build(parts.before, surname, parts.after);
  r.name = plain;
  if (!parts.has_surname || !key_of) return r;

  // The key a person typing "given surname" would search with.
  std::string probe =
      parts.before.empty() && !parts.after.empty()
          ? fit({parts.after.front()}, {}, surname, {})
          : fit(parts.before.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{parts.before.front()},
                {}, surname, {});
  std::string want = key_of(probe).substr(0, 5);
  r.key = key_of(plain);
  if (r.key.substr(0, 5) == want) return r;

  // Try the whole surname in marks, then without its leading particles.
  for (std::size_t k = 0; k < parts.surname.size(); ++k) {
    std::vector<std::string> head(parts.surname.begin(),
                                  parts.surname.begin() + static_cast<long>(k));
    std::vector<std::string> tail(parts.surname.begin() + static_cast<long>(k),
                                  parts.surname.end());
    std::string marked = std::string(open) + JoinWords(tail) + std::string(close);
    std::string name = fit(before, head, marked, after);
    if (name.find(std::string(close)) == std::string::npos) continue;  // the cut lost the mark
    std::string key = key_of(name);
    if (key.substr(0, 5) == want) {
      r.name = name;
      r.key = key;
      r.marked = true;
      r.shortened =
          r.shortened || name.size() < Build(parts.before, surname, parts.after).size() + 2;
      return r;
    }
  }
  return r;
}

}  // namespace zt::gedcom
