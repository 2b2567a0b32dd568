// The person search: finds a person from a typed name field, by exact name, by reference
// after "/" or "\", or by name key with "?" for an open part, one match per call. Between
// calls it keeps its place in the person file by record position and key path. A name or key
// with accented letters that finds nobody as typed is tried with them in their other case
// (the stored keys keep the case the name was written in).
#pragma once

#include <cstdint>
#include <string>

#include "database/name_key.h"

namespace zt::platform {
class Clock;
class Screen;
}  // namespace zt::platform

namespace zt::database {

// The key numbers of the person file the searches walk: name key, name, reference.
inline constexpr int kNameKeyPath = 1;
inline constexpr int kNamePath = 2;
inline constexpr int kReferencePath = 3;

class Database;

class PersonSearch {
 public:
  // rule makes SEARCHKEY from a typed name; the person file is that of `database`. A record
  // manager fault is shown on the screen for a moment.
  PersonSearch(platform::Screen& screen, platform::Clock& clock, Database& database,
               NameKeyRule rule);

  // One step of the search. EditText is the typed name (made 40 characters long in place
  // and used as work space); EditResult is how its entry ended (F8 skips the exact name).
  // Sets FOUND and FOUNDCODE, and SAVEDPOS/SAVEDPATH when FOUND is 2. The person record
  // buffer holds whatever was read last: read the match again by FOUNDCODE.
  void FindPerson(std::string& EditText, int EditResult);

  // Option values, set by the caller from the options.
  int ExactNameFirst = 0;         // not 0: try the whole name as typed first
  int ReferenceRightAligned = 0;  // 1: references are stored right-aligned

  std::int16_t SEARCHMODE = 0;  // 1 start a search, 2 continue after the last match
  std::int16_t FOUND = 0;       // 0 none, 1 a match and no further, 2 a match and more may follow
  std::int32_t FOUNDCODE = 0;   // code of the person matched
  std::string SEARCHKEY = std::string(10, ' ');  // surname part (5) + given-name part (5)
  std::string SAVEDPOS = std::string(4, '\0');   // record position from Get Position
  std::int16_t SAVEDPATH = 0;                    // key along which the next call goes on

 private:
  // How the next record read along a key is checked against the one before.
  enum class Branch { kExactName, kReference, kEveryone, kGivenName, kSurname, kWholeKey };

  void ExactName(const std::string& text);
  void Reference(const std::string& text);
  void NameKey(const std::string& text);
  // The first match of SEARCHKEY along its branch's key, read into the person record.
  [[nodiscard]] bool FirstOnKey();
  void Continue();
  // From the Get Next of a branch: reads on along the branch's key, tests, saves the place.
  void GoOn(Branch branch, const std::string& compare);
  [[nodiscard]] bool Read(int operation, int key_number);
  void TakeMatch();
  void SavePosition(int key_number);
  Branch KeyBranch() const;
  int BranchKey(Branch branch) const;

  platform::Screen& screen_;
  platform::Clock& clock_;
  Database& db_;
  NameKeyRule rule_;
};

}  // namespace zt::database
