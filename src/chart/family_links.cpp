// The family links of the whole database.
#include "chart/family_links.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <tuple>

#include "chart/chart_layout.h"
#include "chart/family_reader.h"
#include "platform/text.h"

namespace zt::chart {

// Turns the links of the whole database into four sorted tables and answers family questions from
// them by binary search. Read fills the tables through two callbacks, one for persons and one for
// marriages, then sorts them; the look-ups rely on that order, so Read comes first. MarriagesOf
// goes from spouses_ to couples_ through CoupleOf, and SexOf builds on MarriagesOf, while
// ParentsOf and BirthYearOf go through Find. An unknown code gives zeros, an empty list or
// kUnknown rather than an error.
int StoredYear(std::string_view stored_date) {
  return WholeNumber(YearText(stored_date));
}

int FamilyLinks::Read(FamilyReader& family) {
  persons_.clear();
  children_.clear();
  spouses_.clear();
  couples_.clear();
  // Stands in for a missing year in the sort key only; a 0 there would put the undated children
  // first.
  constexpr std::int32_t kUndated = std::numeric_limits<std::int32_t>::max();
  const int stat = family.ReadAllLinks(
      [&](const database::Person& p) {
        const std::int32_t code = p.Code(database::Person::code);
        int born = StoredYear(p.Get(database::Person::birthDate));
        if (born < 1) born = StoredYear(p.Get(database::Person::secondDate));
        const std::int32_t parents = p.Code(database::Person::parentsMarriage);
        persons_.push_back({code, parents, born});
        // The person entry keeps the plain year, 0 or less when undated; only the child entry
        // carries the substitute key.
        if (parents != 0) children_.push_back({parents, born > 0 ? born : kUndated, code});
      },
      [&](std::int32_t marriage, std::int32_t husband, std::int32_t wife) {
        couples_.push_back({marriage, husband, wife});
        if (husband > 0) spouses_.push_back({husband, marriage});
        // Someone entered as both husband and wife gets one entry, so MarriagesOf does not list
        // that marriage twice.
        if (wife > 0 && wife != husband) spouses_.push_back({wife, marriage});
      });
  // Key order is code order already; sorted all the same, so that a look-up never depends on it.
  std::sort(persons_.begin(), persons_.end(),
            [](const PersonEntry& a, const PersonEntry& b) { return a.code < b.code; });
  // Children 12 (born 1900), 30 (born 1895) and 5 (undated) of one marriage come out as 30, 12, 5.
  std::sort(children_.begin(), children_.end(), [](const ChildEntry& a, const ChildEntry& b) {
    return std::tie(a.marriage, a.birthKey, a.code) < std::tie(b.marriage, b.birthKey, b.code);
  });
  std::sort(spouses_.begin(), spouses_.end(), [](const SpouseEntry& a, const SpouseEntry& b) {
    return std::tie(a.person, a.marriage) < std::tie(b.person, b.marriage);
  });
  std::sort(couples_.begin(), couples_.end(),
            [](const Couple& a, const Couple& b) { return a.marriage < b.marriage; });
  // After a failed read the tables hold, sorted, whatever arrived before the failure.
  return stat;
}

const FamilyLinks::PersonEntry* FamilyLinks::Find(std::int32_t person) const {
  const auto at =
      std::lower_bound(persons_.begin(), persons_.end(), person,
                       [](const PersonEntry& e, std::int32_t code) { return e.code < code; });
  // The search stops at the first code not below the wanted one, which may be a later person,
  // hence the equality test. The pointer holds only until the next Read.
  return at != persons_.end() && at->code == person ? &*at : nullptr;
}

FamilyLinks::Couple FamilyLinks::CoupleOf(std::int32_t marriage) const {
  const auto at = std::lower_bound(couples_.begin(), couples_.end(), marriage,
                                   [](const Couple& c, std::int32_t m) { return c.marriage < m; });
  return at != couples_.end() && at->marriage == marriage ? *at : Couple{};
}

std::vector<FamilyLinks::Couple> FamilyLinks::MarriagesOf(std::int32_t person) const {
  std::vector<Couple> out;
  // Compares the person alone and so lands on their first entry; the loop then takes the
  // neighbours, already in marriage order.
  auto at = std::lower_bound(spouses_.begin(), spouses_.end(), person,
                             [](const SpouseEntry& s, std::int32_t p) { return s.person < p; });
  for (; at != spouses_.end() && at->person == person; ++at) out.push_back(CoupleOf(at->marriage));
  return out;
}

std::vector<std::int32_t> FamilyLinks::ChildrenOf(std::int32_t marriage) const {
  std::vector<std::int32_t> out;
  // 0 means no parents' marriage, not a marriage with that code.
  if (marriage == 0) return out;
  auto at = std::lower_bound(children_.begin(), children_.end(), marriage,
                             [](const ChildEntry& c, std::int32_t m) { return c.marriage < m; });
  for (; at != children_.end() && at->marriage == marriage; ++at) out.push_back(at->code);
  return out;
}

std::int32_t FamilyLinks::ParentsOf(std::int32_t person) const {
  const PersonEntry* e = Find(person);
  return e ? e->parents : 0;
}

int FamilyLinks::BirthYearOf(std::int32_t person) const {
  const PersonEntry* e = Find(person);
  return e ? e->birthYear : 0;
}

Sex FamilyLinks::SexOf(std::int32_t person) const {
  for (const Couple& c : MarriagesOf(person)) {
    // The first marriage that names the person decides; later ones are not compared with it.
    if (c.husband == person) return Sex::kMale;
    if (c.wife == person) return Sex::kFemale;
  }
  return Sex::kUnknown;
}

}  // namespace zt::chart
