// Place names from PLAC texts to the 40-character location names of the database: one
// location for each distinct text, a long text shortened at its comma-separated parts, and no
// two texts given the same name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zt::gedcom {

inline constexpr std::size_t kPlaceWidth = 40;

// The text with its comma-separated parts trimmed and the empty ones left out, joined by ", "
// (", , VA" is "VA"; "Meaux,Seine-et-Marne," is "Meaux, Seine-et-Marne"). CP437 or UTF-8.
std::string CleanPlace(std::string_view text);

// The locations of one import: each distinct cleaned text (letter case aside) gets its code
// and a name no other text has.
class PlaceNames {
 public:
  struct Found {
    std::int32_t code = 0;
    bool added = false;  // a new location: `name` is its name
    std::string name;
  };
  // The location of a cleaned text; a new one gets code `next_code`.
  Found Find(const std::string& cleaned, std::int32_t next_code);

 private:
  std::string NameFor(const std::string& cleaned) const;
  bool Free(const std::string& name) const;

  std::unordered_map<std::string, std::int32_t> codes_;  // by the text in capitals
  std::unordered_set<std::string> names_;                // names given, in capitals
};

}  // namespace zt::gedcom
