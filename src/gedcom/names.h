// Person names from GEDCOM NAME values to the database's 40-character name, keeping the
// surname findable by the name key: surname marks are added where the key's last-word rule
// would miss it (a suffix it does not know, a surname written first).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

inline constexpr std::size_t kNameWidth = 40;

// A NAME value split at its slashes ("John /Smith/ Jr."); texts are CP437 (or UTF-8, for the
// name as written).
struct NameParts {
  std::vector<std::string> before;   // words before the surname (given names, a title)
  std::vector<std::string> surname;  // words of the surname, particles included
  std::vector<std::string> after;    // words after it (a suffix; given names when written last)
  bool has_surname = false;          // the value had slashes with a surname between them
};

NameParts SplitName(std::string_view value);
// The parts from the pieces GIVN, SURN, NSFX, for a NAME line without a value.
NameParts NameFromPieces(std::string_view given, std::string_view surname, std::string_view suffix);

// The name in its written order, whole and without marks: what ChooseName starts from. Works
// on UTF-8 as well (the slashes and blanks are ASCII).
std::string WrittenName(const NameParts& parts);

// Cuts a text to `width` at a blank where one lies in it, else in the middle of a word.
std::string CutAtWord(std::string_view text, std::size_t width);

struct ChosenName {
  std::string name;  // at most 40 characters
  std::string key;   // its name key (empty when no key rule was given)
  bool shortened = false;
  bool marked = false;
  bool brackets = false;  // brackets of the file's own were written as parentheses
};

// The name key rule: a name (at most 40 characters) to its 10-character key.
using NameKeyFn = std::function<std::string(const std::string& name)>;

// Writes the name in its written order, shortened when needed (middle given names first, then
// the suffix, then the first given name cut at a hyphen or to its initial; the surname is cut
// only when it alone is longer than a name), and marks the surname with `open`/`close` when
// the key rule would not take it from the unmarked name. Marks the file wrote itself become
// parentheses.
ChosenName ChooseName(const NameParts& parts, const NameKeyFn& key_of, std::string_view open,
                      std::string_view close);

}  // namespace zt::gedcom
