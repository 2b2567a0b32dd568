// The family as a chart shows it.
#include "chart/shown_family.h"

#include <algorithm>
#include <string>
#include <vector>

#include "chart/chart_layout.h"
#include "platform/text.h"

namespace zt::chart {
namespace {

int OwnYear(const database::Person& person) {
  const int born = StoredYear(person.Get(database::Person::birthDate));
  return born > 0 ? born : StoredYear(person.Get(database::Person::secondDate));
}

}  // namespace

bool IsLiving(const database::Person& person, int current_year, const FamilyLinks* links) {
  if (!Trim(person.Get(database::Person::deathDate)).empty()) return false;  // a burial too
  // A place of death or burial says the life ended even without its date.
  if (person.Code(database::Person::placeCodes, 2) != 0 ||
      person.Code(database::Person::placeCodes, 3) != 0) {
    return false;
  }
  const int oldest_living = current_year - kLivingSpan;
  if (const int born = OwnYear(person); born > 0) return born > oldest_living;
  if (!links) return true;
  const std::int32_t code = person.Code(database::Person::code);
  for (const FamilyLinks::Couple& c : links->MarriagesOf(code)) {
    const std::int32_t spouse = c.husband == code ? c.wife : c.husband;
    if (const int b = links->BirthYearOf(spouse); b > 0 && b <= oldest_living - kSpouseGap) {
      return false;
    }
    for (const std::int32_t child : links->ChildrenOf(c.marriage)) {
      if (const int b = links->BirthYearOf(child); b > 0 && b <= oldest_living) return false;
    }
  }
  return true;
}

namespace {

// "Jr.", "Sr.", "III": a word after the surname.
bool IsSuffix(std::string_view word) {
  if (word.size() > 1 && word.back() == '.') return true;
  return !word.empty() && word.find_first_not_of("IVX") == std::string_view::npos;
}

}  // namespace

std::string GivenInitials(std::string_view name) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t end = std::min(name.find(' ', at), name.size());
    if (end > at) words.emplace_back(name.substr(at, end - at));
    at = end + 1;
  }
  // The surname is the last word before any suffix, or begins at its first particle in
  // small letters ("van der Berg"); the words before it are the given names.
  std::size_t end = words.size();
  while (end > 1 && IsSuffix(words[end - 1])) --end;
  std::size_t surname = end == 0 ? 0 : end - 1;
  for (std::size_t i = 1; i + 1 < end; ++i) {
    if (words[i][0] >= 'a' && words[i][0] <= 'z') {
      surname = i;
      break;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += i < surname ? words[i].substr(0, 1) + "." : words[i];
  }
  return out;
}

bool ShownFamily::InYears(const database::Person& person) const {
  const int born = OwnYear(person);
  return born > 0 && (bornFrom_ == 0 || born >= bornFrom_) && (bornTo_ == 0 || born <= bornTo_);
}

bool ShownFamily::Living(const database::Person& person) {
  if (!IsLiving(person, currentYear_, nullptr)) return false;
  if (OwnYear(person) > 0) return true;
  if (!links_) {
    // The links are read through the same buffers: a walk that reads this person may go on
    // to the marriage it had in hand.
    const database::Marriage kept = inner_.MarriageRecord();
    links_ = std::make_unique<FamilyLinks>();
    (void)links_->Read(inner_);  // links that cannot be read leave the person living
    inner_.MarriageRecord() = kept;
  }
  return IsLiving(person, currentYear_, links_.get());
}

int ShownFamily::ReadPerson(std::int32_t code) {
  const int stat = inner_.ReadPerson(code);
  shown_ = inner_.PersonRecord();
  last_ = Shown::kAsStored;
  if (stat != kStatOk) return stat;
  if ((bornFrom_ != 0 || bornTo_ != 0) && code != person_ && !InYears(shown_)) {
    last_ = Shown::kLeftOut;
    outside_.insert(code);
    return stat;
  }
  if (mode_ == LivingMode::kFull || !Living(shown_)) return stat;
  // Only what a row of the living may show is kept: not even the record's other fields.
  database::Person kept;
  using P = database::Person;
  kept.SetCode(P::code, code);
  for (std::size_t i = 0; i < P::placeCodes.count; ++i) kept.SetCode(P::placeCodes, 0, i);
  kept.SetCode(P::parentsMarriage, shown_.Code(P::parentsMarriage));
  if (mode_ == LivingMode::kHide) {
    last_ = Shown::kHidden;
    hidden_.insert(code);
  } else {
    last_ = Shown::kWithheld;
    withheld_.insert(code);
    kept.Set(P::nameKey, shown_.Get(P::nameKey));
    kept.Set(P::reference, shown_.Get(P::reference));
    kept.Set(P::name, mode_ == LivingMode::kInitials ? GivenInitials(shown_.Get(P::name))
                                                     : std::string(shown_.Get(P::name)));
  }
  shown_ = kept;
  return stat;
}

}  // namespace zt::chart
