// The forgiving search over the person file's keys: 1 name key, 2 name, 3 reference.
#include "database/forgiving_search.h"

#include <algorithm>
#include <set>

#include "database/database.h"
#include "database/name_fold.h"
#include "database/person_search.h"
#include "database/record_call.h"
#include "platform/record_manager/status.h"
#include "platform/text.h"

namespace zt::database {

namespace op = platform::record_op;

namespace {

constexpr std::size_t kNameKeyLength = 10;
constexpr std::size_t kNameLength = 40;
constexpr std::size_t kReferenceLength = 15;
constexpr std::string_view kOpenPart = "?    ";
// The most distinct keys read when looking for the closest names: a tenth of a second or so.
constexpr std::size_t kMostKeysLooked = 20000;

std::size_t KeyLength(int path) {
  return path == kNameKeyPath ? kNameKeyLength : path == kNamePath ? kNameLength : kReferenceLength;
}

bool BareWord(const std::string& answer) {
  return !answer.empty() && answer.find_first_of(" ?") == std::string::npos && answer[0] != '/' &&
         answer[0] != '\\';
}

// The least key above every key that starts with `part`, as the index orders keys (a-z are
// ordered as A-Z, so no ordered key holds them); empty when there is none.
std::string After(std::string part) {
  while (!part.empty()) {
    const auto last = static_cast<unsigned char>(part.back());
    if (last != 0xFF) {
      part.back() = static_cast<char>(last + 1 == 'a' ? '{' : last + 1);
      return part;
    }
    part.pop_back();
  }
  return part;
}

// The least edit distance between the forms of two texts, trailing blanks off.
std::size_t FoldedDistance(std::string_view a, std::string_view b, std::size_t width) {
  std::size_t best = std::string::npos;
  for (const std::string& x : FoldedForms(TrimRight(a), width)) {
    for (const std::string& y : FoldedForms(TrimRight(b), width)) {
      best = std::min(best, EditDistance(TrimRight(x), TrimRight(y)));
    }
  }
  return best;
}

}  // namespace

ForgivingSearch::ForgivingSearch(platform::Screen& screen, platform::Clock& clock,
                                 Database& database, NameKeyRule rule)
    : screen_(screen), clock_(clock), db_(database), rule_(std::move(rule)) {}

FoundPeople ForgivingSearch::Find(const std::string& answer) {
  const ReadTransaction reads(db_);
  FoundPeople found;
  std::set<std::int32_t> seen;
  const auto attempt = [&](const std::string& text) {
    found.tried.push_back({text, KindOf(text)});
    for (const auto& codes : {Searched(text), Folded(text)}) {
      for (const std::int32_t code : codes) {
        if (seen.insert(code).second) found.codes.push_back(code);
      }
    }
  };
  attempt(answer);
  if (found.codes.empty() && BareWord(answer)) {
    for (const std::string& retry : {"? " + answer, "/" + answer}) {
      if (retry.size() > kNameLength) continue;
      attempt(retry);
      if (!found.codes.empty()) break;
    }
  }
  if (found.codes.empty()) {
    // A bare word is most likely a surname: its closest names are the closest surnames.
    const TriedAnswer& basis = found.tried.size() > 1 ? found.tried[1] : found.tried[0];
    found.closest = Closest(basis);
  }
  return found;
}

std::string ForgivingSearch::KeyOf(const std::string& text) const {
  Person scratch;
  scratch.Set(Person::name, text);
  std::string key = BuildNameKey(scratch.Get(Person::name), rule_);
  if (text.compare(0, 2, "? ") == 0) key.replace(5, 5, kOpenPart);
  return key;
}

AnswerKind ForgivingSearch::KindOf(const std::string& text) const {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return AnswerKind::kReference;
  const std::string key = KeyOf(text);
  const bool surname_open = key.compare(0, 5, kOpenPart) == 0;
  const bool given_open = key.compare(5, 5, kOpenPart) == 0;
  if (surname_open && given_open) return AnswerKind::kEveryone;
  if (surname_open) return AnswerKind::kGivenName;
  if (given_open) return AnswerKind::kSurname;
  return AnswerKind::kName;
}

// The person search's own matches, stepping on as the chooser does.
std::vector<std::int32_t> ForgivingSearch::Searched(const std::string& text) {
  PersonSearch search(screen_, clock_, db_, rule_);
  search.ExactNameFirst = ExactNameFirst;
  search.ReferenceRightAligned = ReferenceRightAligned;
  std::vector<std::int32_t> found;
  std::set<std::int32_t> seen;
  std::string work = text;
  search.SEARCHMODE = 1;
  search.FindPerson(work, 0);
  while (search.FOUND != 0) {
    // A search that comes round to a person again has shown everyone.
    if (!seen.insert(search.FOUNDCODE).second) break;
    found.push_back(search.FOUNDCODE);
    if (search.FOUND != 2) break;
    search.SEARCHMODE = 2;
    search.FindPerson(work, 0);
  }
  return found;
}

// The same branches with the letters folded. References are compared without regard to case
// already, and nothing is folded in them.
std::vector<std::int32_t> ForgivingSearch::Folded(const std::string& text) {
  if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return {};
  std::vector<Hit> hits;
  if (ExactNameFirst != 0) FoldedName(text, hits);
  if (hits.empty()) FoldedKey(KeyOf(text), hits);
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.key != b.key ? a.key < b.key : a.code < b.code;
  });
  std::vector<std::int32_t> codes;
  for (const Hit& h : hits) {
    if (std::find(codes.begin(), codes.end(), h.code) == codes.end()) codes.push_back(h.code);
  }
  return codes;
}

bool ForgivingSearch::Seek(int path, const std::string& prefix) {
  std::string key = prefix;
  key.resize(KeyLength(path), '\0');
  db_.PersonFile.key = key;
  db_.PersonFile.length = static_cast<std::int16_t>(Person::kLength);
  db_.Call(op::kGetGreaterOrEqual, db_.PersonFile, db_.PersonRecord.Span(), path);
  return db_.STAT == 0 &&
         Upper(std::string_view(db_.PersonFile.key).substr(0, prefix.size())) == prefix;
}

template <typename Take>
void ForgivingSearch::Each(int path, const std::string& prefix, Take& take) {
  bool more = Seek(path, prefix);
  while (more && take()) {
    db_.PersonFile.length = static_cast<std::int16_t>(Person::kLength);
    db_.Call(op::kGetNext, db_.PersonFile, db_.PersonRecord.Span(), path);
    more = db_.STAT == 0 &&
           Upper(std::string_view(db_.PersonFile.key).substr(0, prefix.size())) == prefix;
  }
}

// One byte of the key at a time, each byte whose fold goes on with the target, and only where
// the index holds a key that starts so: the walk reads as many records as there are spellings
// of the target in the file.
template <typename Take>
void ForgivingSearch::Walk(int path, const std::string& target, std::size_t width,
                           std::string& prefix, std::size_t consumed, Take& take) {
  if (consumed >= width) {
    Each(path, prefix, take);
    return;
  }
  for (const FoldStep& step : StepsFor(target[consumed])) {
    const std::size_t n = std::min(step.folds.size(), width - consumed);
    if (target.compare(consumed, n, step.folds, 0, n) != 0) continue;
    prefix.push_back(step.byte);
    if (Seek(path, prefix)) Walk(path, target, width, prefix, consumed + n, take);
    prefix.pop_back();
  }
}

void ForgivingSearch::FoldedKey(const std::string& key, std::vector<Hit>& hits) {
  const bool surname_open = key.compare(0, 5, kOpenPart) == 0;
  const bool given_open = key.compare(5, 5, kOpenPart) == 0;
  if (surname_open && given_open) return;  // everyone: nothing to fold
  const std::vector<std::string> surnames = FoldedForms(key.substr(0, 5), 5);
  const std::vector<std::string> givens = FoldedForms(key.substr(5, 5), 5);
  const auto take = [&] {
    const std::string_view stored = db_.PersonRecord.Get(Person::nameKey);
    if (!surname_open && !FormsMeet(FoldedForms(stored.substr(0, 5), 5), surnames)) return true;
    if (!given_open && !FormsMeet(FoldedForms(stored.substr(5, 5), 5), givens)) return true;
    hits.push_back(
        {Upper(db_.PersonFile.key.substr(0, KeyLength(surname_open ? kNamePath : kNameKeyPath))),
         db_.PersonRecord.Code(Person::code)});
    return true;
  };
  std::string prefix;
  if (!surname_open) {
    for (const std::string& target : surnames) Walk(kNameKeyPath, target, 5, prefix, 0, take);
    return;
  }
  // A given name alone: along the names, as far as its first word goes in the key.
  for (const std::string& target : givens) {
    const std::size_t blank = target.find(' ');
    Walk(kNamePath, target, blank == std::string::npos ? 5 : blank + 1, prefix, 0, take);
  }
}

void ForgivingSearch::FoldedName(const std::string& text, std::vector<Hit>& hits) {
  const std::vector<std::string> names = FoldedForms(FitWidth(text, kNameLength), kNameLength);
  const auto take = [&] {
    if (!FormsMeet(FoldedForms(db_.PersonRecord.Get(Person::name), kNameLength), names))
      return true;
    hits.push_back(
        {Upper(db_.PersonFile.key.substr(0, kNameLength)), db_.PersonRecord.Code(Person::code)});
    return true;
  };
  std::string prefix;
  for (const std::string& target : names) {
    // The name and one blank after it: a longer name is told apart by the comparison.
    const std::size_t width = std::min(kNameLength, TrimRight(target).size() + 1);
    Walk(kNamePath, target, width, prefix, 0, take);
  }
}

// The distinct keys (their first `part` bytes) along a key, from the lowest, read one record
// each; the closest to what was typed are kept.
std::vector<NearName> ForgivingSearch::Closest(const TriedAnswer& tried) {
  const std::string key = KeyOf(tried.text);
  int path = kNameKeyPath;
  std::size_t part = 5;
  switch (tried.kind) {
    case AnswerKind::kEveryone:
      return {};
    case AnswerKind::kReference:
      path = kReferencePath;
      part = kReferenceLength;
      break;
    case AnswerKind::kGivenName:
      path = kNamePath;
      break;
    case AnswerKind::kName:
      part = kNameKeyLength;
      break;
    case AnswerKind::kSurname:
      break;
  }
  const std::string typed = tried.kind == AnswerKind::kReference
                                ? Upper(FitWidth(tried.text.substr(1), kReferenceLength))
                                : key;
  // How far a key may be from the typed one and still be offered: two letters, or half.
  const std::size_t surname_letters = TrimRight(key.substr(0, 5)).size();
  const std::size_t given_letters = TrimRight(key.substr(5, 5)).size();
  const std::size_t typed_letters = tried.kind == AnswerKind::kReference   ? TrimRight(typed).size()
                                    : tried.kind == AnswerKind::kGivenName ? given_letters
                                    : tried.kind == AnswerKind::kSurname
                                        ? surname_letters
                                        : surname_letters + given_letters;
  const std::size_t farthest = std::max<std::size_t>(2, typed_letters / 2);
  struct Near {
    std::size_t distance, order;
    std::string part;  // of the key, as the index orders it
  };
  std::vector<Near> near;
  std::string from;
  for (std::size_t order = 0; order < kMostKeysLooked; ++order) {
    std::string seek = from;
    seek.resize(KeyLength(path), '\0');
    db_.PersonFile.key = seek;
    db_.PersonFile.length = static_cast<std::int16_t>(Person::kLength);
    db_.Call(op::kGetGreaterOrEqual, db_.PersonFile, db_.PersonRecord.Span(), path);
    if (db_.STAT != 0) break;
    const std::string found = Upper(db_.PersonFile.key.substr(0, part));
    std::size_t distance = 0;
    switch (tried.kind) {
      case AnswerKind::kReference:
        distance = EditDistance(TrimRight(found), TrimRight(typed));
        break;
      case AnswerKind::kGivenName: {
        const std::string stored(db_.PersonRecord.Get(Person::nameKey).substr(5, 5));
        distance = FoldedDistance(stored, key.substr(5, 5), 5);
        break;
      }
      case AnswerKind::kName:
        distance = FoldedDistance(found.substr(0, 5), key.substr(0, 5), 5) +
                   FoldedDistance(found.substr(5, 5), key.substr(5, 5), 5);
        break;
      default:
        distance = FoldedDistance(found, key.substr(0, 5), 5);
        break;
    }
    if (distance <= farthest) near.push_back({distance, order, found});
    from = After(found);
    if (from.empty()) break;
  }
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
  });
  // The people of the closest keys, each name once.
  std::vector<NearName> out;
  const auto take = [&] {
    const std::string name = TrimRight(db_.PersonRecord.Get(Person::name));
    const bool named =
        std::any_of(out.begin(), out.end(), [&](const NearName& o) { return o.name == name; });
    if (!named) out.push_back({db_.PersonRecord.Code(Person::code), name});
    return out.size() < kMostClosest;
  };
  for (const Near& n : near) {
    if (out.size() == kMostClosest) break;
    Each(path, n.part, take);
  }
  return out;
}

}  // namespace zt::database
