// The person chooser on rows 22 to 24: one match per screen, the next one on Up or Down.
#include "toolkit/person_chooser.h"

#include "database/database.h"
#include "database/person_search.h"
#include "database/record_call.h"
#include "fileutil/word_table.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "toolkit/field_editor.h"
#include "toolkit/options.h"

namespace zt {

namespace {

constexpr int kMatchRow = 22;
constexpr int kPromptRow = 24;
constexpr int kWordMore = 8;    // prompt when further matches may follow
constexpr int kWordNobody = 9;  // no person found
constexpr int kWordOnly = 10;   // prompt when the match shown is the only one
constexpr int kWordBorn = 23;   // label before the birth date
constexpr int kWordDied = 24;   // label before the death date
constexpr int kNobodyWait = 3;  // seconds, or until a key

bool Blank(std::string_view s) {
  return TrimRight(s).empty();
}

}  // namespace

PersonChooser::PersonChooser(platform::Screen& screen, platform::Clock& clock,
                             const Options& options, FieldEditor& editor, const WordTable& words,
                             database::Database& database, database::PersonSearch& search)
    : screen_(screen),
      clock_(clock),
      options_(options),
      editor_(editor),
      words_(words),
      db_(database),
      search_(search) {}

std::int32_t PersonChooser::ChoosePersonByName(const std::string& SearchText) {
  // The whole search is one read of the person file, from the first match to the one taken:
  // the positions it keeps between steps stay those of the file it read.
  const database::ReadTransaction reads(db_);
  platform::Screen& screen = screen_;
  for (int row = kMatchRow; row <= kPromptRow; ++row) screen.PrintAt(row, 1, platform::kBlankLine);

  search_.ExactNameFirst = options_.ExactNameFirst;
  search_.ReferenceRightAligned = options_.ReferenceRightAligned;
  editor_.EditText = SearchText;
  search_.SEARCHMODE = 1;
  search_.FindPerson(editor_.EditText, editor_.EditResult);

  for (;;) {
    ShowMatch();
    if (search_.FOUND == 0) break;
    // The prompt is written again only where the match shown stays the only one.
    bool next_match = false;
    while (!next_match) {
      editor_.Edit(kPromptRow, 78, " ");
      const int result = editor_.EditResult;
      if (result == edit_result::kBack || result == edit_result::kForward) {
        if (search_.FOUND == 2) {
          search_.SEARCHMODE = 2;
          search_.FindPerson(editor_.EditText, editor_.EditResult);
          next_match = true;
        } else {
          screen.PrintAt(kPromptRow, 1, words_.Word(kWordOnly));
        }
      } else if (result == edit_result::kHelp) {
        Leave();
        return search_.FOUNDCODE;
      } else if (result == edit_result::kQuit) {
        search_.FOUNDCODE = 0;
        Leave();
        return 0;
      }
      // Any other ending, Enter included, asks again: only F10 accepts.
    }
  }
  Leave();
  return search_.FOUNDCODE;
}

void PersonChooser::ShowMatch() {
  platform::Screen& screen = screen_;
  screen.Locate(kMatchRow, 1);
  if (search_.FOUND == 0) {
    screen.Print(words_.Word(kWordNobody));
    clock_.Wait(kNobodyWait);
    return;
  }
  db_.XCODE = search_.FOUNDCODE;
  db_.ReadPerson();
  if (search_.FOUND == 1 && db_.STAT != 0) {
    screen.Print("error on name read");
    screen.LineEnd();
  }
  const database::Person& p = db_.PersonRecord;
  screen.Print(" " + std::to_string(search_.FOUNDCODE) + " ");
  screen.Print(p.Get(database::Person::name));
  screen.Print(std::string(30, ' '));

  screen.Locate(kMatchRow, 49);
  const std::string_view born = p.Get(database::Person::birthDate);
  const std::string_view second = p.Get(database::Person::secondDate);
  const std::string_view died = p.Get(database::Person::deathDate);
  if (!Blank(born)) {
    screen.Print(words_.Word(kWordBorn) + " " + std::string(born));
  } else if (!Blank(second)) {
    screen.Print(Trim(options_.SecondDateLabel) + " " + std::string(second));
  } else if (!Blank(died)) {
    screen.Print(words_.Word(kWordDied) + " " + std::string(died));
  }

  screen.Locate(kPromptRow, 1);
  screen.Print(words_.Word(search_.FOUND == 1 ? kWordOnly : kWordMore));
}

void PersonChooser::Leave() {
  platform::Screen& screen = screen_;
  screen.Locate(kMatchRow, 1);
  screen.Print(platform::kBlankLine);
  screen.LineEnd();
  screen.LineEnd();
  screen.Print(platform::kBlankLine);
}

}  // namespace zt
