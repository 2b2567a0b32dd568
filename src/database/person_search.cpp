// The person search over the person file's keys: 1 name key, 2 name, 3 reference.
#include "database/person_search.h"

#include <algorithm>

#include "database/database.h"
#include "database/name_fold.h"
#include "database/record_call.h"
#include "platform/clock.h"
#include "platform/record_manager/status.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace zt::database {

namespace op = platform::record_op;

namespace {

// One whole half of the key: a half counts as open only when it is "?" and four blanks, so "?AB"
// is searched as ordinary text.
constexpr std::string_view kOpenPart = "?    ";

}  // namespace

PersonSearch::PersonSearch(platform::Screen& screen, platform::Clock& clock, Database& database,
                           NameKeyRule rule)
    : screen_(screen), clock_(clock), db_(database), rule_(std::move(rule)) {}

void PersonSearch::FindPerson(std::string& EditText, int EditResult) {
  const ReadTransaction reads(db_);
  FOUND = 0;
  // The steps below rely on the full width: they read text[0] and cut from position 1 without
  // testing for an empty entry.
  EditText = FitWidth(EditText, 40);
  if (SEARCHMODE == 1) {
    if (ExactNameFirst != 0 && EditResult != 7) {
      ExactName(EditText);
    } else {
      Reference(EditText);
    }
  } else if (SEARCHMODE == 2) {
    Continue();
  }
}

bool PersonSearch::Read(int operation, int key_number) {
  // The whole buffer each time: a shorter length left by another call must not narrow it.
  db_.PersonFile.length = static_cast<std::int16_t>(Person::kLength);
  db_.Call(operation, db_.PersonFile, db_.PersonRecord.Span(), key_number);
  return db_.STAT == 0;
}

// Takes the code out before GoOn reads the next record over this one. FOUND is 1 for now; only
// SavePosition raises it to 2.
void PersonSearch::TakeMatch() {
  FOUNDCODE = db_.PersonRecord.Code(Person::code);
  FOUND = 1;
}

void PersonSearch::ExactName(const std::string& text) {
  // The blank key tells Continue that this walk along the name path is an exact-name one. A "?
  // " left from an earlier search would make it go on by given name.
  SEARCHKEY = std::string(10, ' ');
  for (const std::string& name : AccentedCaseVariants(text)) {
    db_.PersonFile.key = name;
    if (!Read(op::kGetEqual, kNamePath)) continue;
    TakeMatch();
    GoOn(Branch::kExactName, std::string(db_.PersonRecord.Get(Person::name)));
    return;
  }
  Reference(text);
}

void PersonSearch::Reference(const std::string& text) {
  if (text[0] != '/' && text[0] != '\\') {
    NameKey(text);
    return;
  }
  std::string key = text.substr(1, 15);
  // For "/12" the key is "12"; padded to 17 characters and cut to the last 15 it becomes 13 blanks
  // and "12".
  if (ReferenceRightAligned == 1) {
    const std::string padded = std::string(15, ' ') + TrimRight(key);
    key = padded.substr(padded.size() - 15);
  }
  db_.PersonFile.key = key;
  if (!Read(op::kGetEqual, kReferencePath)) {
    NameKey(text);
    return;
  }
  TakeMatch();
  GoOn(Branch::kReference, std::string(db_.PersonRecord.Get(Person::reference)));
}

PersonSearch::Branch PersonSearch::KeyBranch() const {
  const std::string_view key = SEARCHKEY;
  // Both halves must be tested first, since a key open in both would also pass either of the
  // single tests.
  if (key.substr(0, 5) == kOpenPart && key.substr(5, 5) == kOpenPart) return Branch::kEveryone;
  if (key.substr(0, 5) == kOpenPart) return Branch::kGivenName;
  if (key.substr(5, 5) == kOpenPart) return Branch::kSurname;
  return Branch::kWholeKey;
}

int PersonSearch::BranchKey(Branch branch) const {
  switch (branch) {
    case Branch::kExactName:
    // A name begins with the given name, so this branch walks the name path; the name key begins
    // with the surname and serves the remaining branches.
    case Branch::kGivenName:
      return kNamePath;
    case Branch::kReference:
      return kReferencePath;
    default:
      return kNameKeyPath;
  }
}

void PersonSearch::NameKey(const std::string& text) {
  db_.PersonRecord.Set(Person::name, text);
  SEARCHKEY = BuildNameKey(db_.PersonRecord.Get(Person::name), rule_);
  if (text.compare(0, 2, "? ") == 0) SEARCHKEY.replace(5, 5, kOpenPart);
  FOUNDCODE = 0;
  // A key keeps an accented letter in the case it was typed in, and the stored keys keep it
  // as the name was written ("MüLLE" for Müller): a key that finds nobody is tried again with
  // those letters in their other case. The first that finds someone is the key searched on.
  const std::string typed = SEARCHKEY;
  for (const std::string& key : AccentedCaseVariants(typed)) {
    // Set before the call because FirstOnKey, KeyBranch and GoOn all read SEARCHKEY; the typed key
    // is put back when no variant matches.
    SEARCHKEY = key;
    if (FirstOnKey()) {
      TakeMatch();
      GoOn(KeyBranch(), {});
      return;
    }
  }
  SEARCHKEY = typed;
}

bool PersonSearch::FirstOnKey() {
  const std::string given = SEARCHKEY.substr(5, 5);
  const std::string surname = SEARCHKEY.substr(0, 5);
  switch (KeyBranch()) {
    case Branch::kEveryone:
      db_.PersonFile.key = std::string(10, ' ');
      return Read(op::kGetGreaterOrEqual, kNameKeyPath);
    case Branch::kGivenName: {
      db_.PersonFile.key = given + std::string(35, ' ');
      if (!Read(op::kGetGreaterOrEqual, kNamePath)) return false;
      // As much of the given part as was typed, at least its first character.
      std::size_t n = TrimRight(SEARCHKEY).size();
      // "?    JIM  " is 8 long without its trailing blanks, so n is 3 and "JIM" is compared with
      // the start of the name.
      n = n >= 6 ? n - 5 : 1;
      return SEARCHKEY.compare(5, n, Upper(db_.PersonRecord.Get(Person::name).substr(0, n))) == 0;
    }
    case Branch::kSurname:
      db_.PersonFile.key = surname + std::string(5, ' ');
      if (!Read(op::kGetGreaterOrEqual, kNameKeyPath)) return false;
      // Greater-or-equal may land on the next surname: with nobody under "NOBOD" it can return
      // "ODDNA", which is no match.
      return db_.PersonRecord.Get(Person::nameKey).substr(0, 5) == surname;
    default:
      db_.PersonFile.key = SEARCHKEY;
      return Read(op::kGetEqual, kNameKeyPath);
  }
}

// Looks one record past the match to learn whether another follows. If the read fails or the test
// does not hold, FOUND stays 1. Get Next goes on from the record just read, so that read must have
// used the same key number as BranchKey gives here.
void PersonSearch::GoOn(Branch branch, const std::string& compare) {
  const int key_number = BranchKey(branch);
  if (!Read(op::kGetNext, key_number)) return;
  const Person& r = db_.PersonRecord;
  bool same = true;
  switch (branch) {
    case Branch::kExactName:
      same = Upper(r.Get(Person::name)) == Upper(compare);
      break;
    case Branch::kReference:
      same = Upper(r.Get(Person::reference)) == Upper(compare);
      break;
    case Branch::kEveryone:
      break;
    case Branch::kGivenName:
      // All five characters, blanks included: a short given name matches one person only.
      same = SEARCHKEY.compare(5, 5, Upper(r.Get(Person::name).substr(0, 5))) == 0;
      break;
    case Branch::kSurname:
      same = r.Get(Person::nameKey).substr(0, 5) == std::string_view(SEARCHKEY).substr(0, 5);
      break;
    case Branch::kWholeKey:
      same = r.Get(Person::nameKey) == SEARCHKEY;
      break;
  }
  if (same) SavePosition(key_number);
}

// The place saved is that of the following record, not of the match just reported, so Continue
// begins by reading it directly.
void PersonSearch::SavePosition(int key_number) {
  SAVEDPATH = static_cast<std::int16_t>(key_number);
  // A copy of the length: Get Position returns 4 bytes, and the file's own length stays.
  const std::int16_t length = db_.PersonFile.length;
  db_.Call(op::kGetPosition, db_.PersonFile, db_.PersonRecord.Span(), SAVEDPATH);
  db_.PersonFile.length = length;
  if (db_.STAT != 0) {
    screen_.Print("error GET POSITION STAT=" + StatusWords(db_.STAT));
    clock_.Wait(3);
  }
  SAVEDPOS.assign(db_.PersonRecord.bytes.data(), 4);
  FOUND = 2;
}

void PersonSearch::Continue() {
  FOUNDCODE = 0;
  // Get Direct takes the position from the first four bytes of the data buffer, the same place
  // where Get Position left it. Reading along SAVEDPATH also sets the current place on that key
  // again, so the Get Next in GoOn works even if the caller has read other persons in between.
  std::copy(SAVEDPOS.begin(), SAVEDPOS.begin() + 4, db_.PersonRecord.bytes.begin());
  db_.PersonFile.key = std::string(40, ' ');
  const std::int16_t length = db_.PersonFile.length;
  db_.Call(op::kGetDirect, db_.PersonFile, db_.PersonRecord.Span(), SAVEDPATH);
  db_.PersonFile.length = length;
  if (db_.STAT != 0) {
    screen_.Print("error GET DIRECT STAT=" + StatusWords(db_.STAT));
    clock_.Wait(3);
    return;
  }
  TakeMatch();
  const Person& r = db_.PersonRecord;
  // Exact-name and given-name walks both use the name path; only the surname half of SEARCHKEY
  // tells them apart. A given-name walk drops to the last case, where KeyBranch recognises it.
  if (SAVEDPATH == kNamePath && std::string_view(SEARCHKEY).substr(0, 5) != kOpenPart) {
    GoOn(Branch::kExactName, std::string(r.Get(Person::name)));
  } else if (SAVEDPATH == kReferencePath) {
    GoOn(Branch::kReference, std::string(r.Get(Person::reference)));
  } else {
    GoOn(KeyBranch(), {});
  }
}

}  // namespace zt::database
