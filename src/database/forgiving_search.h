// The person search as a command line asks it, forgiving: the matches of the person search
// (person_search.h) as it finds them, then the people its branches find once letters are
// folded (name_fold.h): case and accents both ways, ue/oe/ae/ss for ü/ö/ä/ß. The stored keys
// stay as they are; a folded key is found by walking the key's index along each spelling
// that folds to it, so a search reads about as many records as it finds. A bare word that
// finds nobody is tried as a surname, then as a reference; when nobody is found at all the
// closest names are looked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/name_key.h"

namespace zt::platform {
class Clock;
class Screen;
}  // namespace zt::platform

namespace zt::database {

class Database;

// How an answer was searched.
enum class AnswerKind { kName, kSurname, kGivenName, kEveryone, kReference };

struct TriedAnswer {
  std::string text;  // CP437, as searched
  AnswerKind kind;
};

struct NearName {
  std::int32_t code;
  std::string name;  // CP437, without its trailing blanks
};

struct FoundPeople {
  std::vector<std::int32_t> codes;  // the person search's own first, in its order; then the rest
  std::vector<TriedAnswer> tried;   // the answer, then the bare word's retries
  std::vector<NearName> closest;    // when nobody was found: the closest names, closest first
};

class ForgivingSearch {
 public:
  // The screen and clock are the person search's, for a record manager fault.
  ForgivingSearch(platform::Screen& screen, platform::Clock& clock, Database& database,
                  NameKeyRule rule);

  // Option values, as for the person search.
  int ExactNameFirst = 0;
  int ReferenceRightAligned = 0;

  // Every person `answer` (CP437, at most 40 characters) finds.
  FoundPeople Find(const std::string& answer);

  static constexpr std::size_t kMostClosest = 5;

 private:
  struct Hit {
    std::string key;  // along the branch's key, as its index orders it
    std::int32_t code;
  };
  std::vector<std::int32_t> Searched(const std::string& text);
  std::vector<std::int32_t> Folded(const std::string& text);
  void FoldedKey(const std::string& key, std::vector<Hit>& hits);
  void FoldedName(const std::string& text, std::vector<Hit>& hits);
  // Along key `path`: every record whose key, from its start, folds to `target` (`width`
  // characters), handed to `take` (the person record holds it, the key buffer its key), which
  // says whether to go on.
  template <typename Take>
  void Walk(int path, const std::string& target, std::size_t width, std::string& prefix,
            std::size_t consumed, Take& take);
  template <typename Take>
  void Each(int path, const std::string& prefix, Take& take);
  [[nodiscard]] bool Seek(int path, const std::string& prefix);
  std::vector<NearName> Closest(const TriedAnswer& tried);
  AnswerKind KindOf(const std::string& text) const;
  // The name key the person search makes of a text, its "?" parts open.
  std::string KeyOf(const std::string& text) const;

  platform::Screen& screen_;
  platform::Clock& clock_;
  Database& db_;
  NameKeyRule rule_;
};

}  // namespace zt::database
