// Choosing a person by a typed name: the person search's matches shown one at a time on the
// bottom rows, where the user steps to the next one, accepts the one shown, or gives up.
#pragma once

#include <cstdint>
#include <string>

namespace zt {
class FieldEditor;
class WordTable;
struct Options;
namespace platform {
class Clock;
class Screen;
}  // namespace platform
namespace database {
class Database;
class PersonSearch;
}  // namespace database

class PersonChooser {
 public:
  // The screen's bottom rows show the matches; the clock holds a message there a moment.
  PersonChooser(platform::Screen& screen, platform::Clock& clock, const Options& options,
                FieldEditor& editor, const WordTable& words, database::Database& database,
                database::PersonSearch& search);

  // SearchText is the typed name; the editor's EditResult still says how its entry ended.
  // Returns FOUNDCODE: the accepted person's code, 0 when no one was found or chosen.
  std::int32_t ChoosePersonByName(const std::string& SearchText);

 private:
  void ShowMatch();
  void Leave();

  platform::Screen& screen_;
  platform::Clock& clock_;
  const Options& options_;
  FieldEditor& editor_;
  const WordTable& words_;
  database::Database& db_;
  database::PersonSearch& search_;
};

}  // namespace zt
