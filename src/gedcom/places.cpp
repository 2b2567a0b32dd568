// Place names: the parts of a place run from the most specific to the widest ("Gloucester
// House, Piccadilly, London, England"), so a shortened name keeps the first parts that fit.
#include "gedcom/places.h"

#include <vector>

#include "gedcom/names.h"
#include "platform/text.h"

namespace zt::gedcom {
namespace {

std::vector<std::string> Parts(std::string_view cleaned) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= cleaned.size()) {
    std::size_t comma = cleaned.find(',', i);
    if (comma == std::string_view::npos) comma = cleaned.size();
    std::string part = Trim(cleaned.substr(i, comma - i));
    if (!part.empty()) parts.push_back(std::move(part));
    i = comma + 1;
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count && k < parts.size(); ++k) out += (k ? ", " : "") + parts[k];
  return out;
}

}  // namespace

std::string CleanPlace(std::string_view text) {
  const std::vector<std::string> parts = Parts(text);
  return Joined(parts, parts.size());
}

bool PlaceNames::Free(const std::string& name) const {
  return !name.empty() && names_.count(Upper(name)) == 0;
}

// A text cut at a word, without a comma left at its end.
std::string CutPlace(const std::string& text, std::size_t width) {
  std::string cut = CutAtWord(text, width);
  while (!cut.empty() && (cut.back() == ',' || cut.back() == ' ')) cut.pop_back();
  return cut;
}

// The first of these that no other text has: the text itself when it fits; the first parts
// that fit; the text cut at a word, which keeps the start of the next part (the part that
// tells two texts apart); the first parts with the last of them replaced by a later part;
// else the first parts numbered.
std::string PlaceNames::NameFor(const std::string& cleaned) const {
  if (cleaned.size() <= kPlaceWidth && Free(cleaned)) return cleaned;
  const std::vector<std::string> parts = Parts(cleaned);
  std::size_t lead = 0;
  while (lead < parts.size() && Joined(parts, lead + 1).size() <= kPlaceWidth) ++lead;
  const std::string first = lead > 0 ? Joined(parts, lead) : CutPlace(cleaned, kPlaceWidth);
  if (Free(first)) return first;
  const std::string cut = CutPlace(cleaned, kPlaceWidth);
  if (Free(cut)) return cut;
  for (std::size_t keep = lead; keep-- > 1;) {
    for (std::size_t next = keep + 1; next < parts.size(); ++next) {
      const std::string name = Joined(parts, keep) + ", " + parts[next];
      if (name.size() <= kPlaceWidth && Free(name)) return name;
    }
  }
  for (int n = 2;; ++n) {
    const std::string number = " (" + std::to_string(n) + ")";
    const std::string name = CutPlace(first, kPlaceWidth - number.size()) + number;
    if (Free(name)) return name;
  }
}

PlaceNames::Found PlaceNames::Find(const std::string& cleaned, std::int32_t next_code) {
  const std::string key = Upper(cleaned);
  if (auto it = codes_.find(key); it != codes_.end()) return {it->second, false, {}};
  Found f{next_code, true, NameFor(cleaned)};
  codes_.emplace(key, next_code);
  names_.insert(Upper(f.name));
  return f;
}

}  // namespace zt::gedcom
