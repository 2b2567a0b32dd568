// Who is on a chart other than the ancestors.
#include "chart/selection.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace zt::chart {
namespace {

// The last two digits decide the exception: 11, 12 and 13 keep "th", also in 112, while 21 ends in
// 1 and becomes "21st".
std::string Ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// "", "grand", "great-grand", "2nd great-grand", ... for generations 1, 2, 3, 4, ...
std::string GrandPrefix(int generation) {
  if (generation <= 1) return {};
  if (generation == 2) return "grand";
  if (generation == 3) return "great-grand";
  // Generation 3 already holds one "great", so the count is the generation less two: generation 4
  // gives "2nd great-grand".
  return Ordinal(generation - 2) + " great-grand";
}

std::string SpouseWord(Sex sex) {
  return sex == Sex::kMale ? "husband" : sex == Sex::kFemale ? "wife" : "spouse";
}

// The other one of a couple, 0 for none.
std::int32_t Partner(const FamilyLinks::Couple& c, std::int32_t person) {
  // If the couple names the same person on both sides, the result is 0, so nobody is listed as
  // their own spouse.
  const std::int32_t other = c.husband == person ? c.wife : c.husband;
  return other == person ? 0 : other;
}

// Walks breadth first, so the rows come generation by generation, each newly placed spouse right
// after the descendant. Two maps are needed because a spouse may have a row without a number: such
// a person can still be numbered and queued as a descendant later.
Selection Descendants(const WhoSettings& who, std::int32_t person, const FamilyLinks& links) {
  Selection s;
  struct Queued {
    std::int32_t code;
    int generation;
    std::string number;
  };
  std::unordered_map<std::int32_t, std::size_t> placed;    // person: their row
  std::unordered_map<std::int32_t, std::string> numbered;  // descendant: their number
  std::deque<Queued> queue{{person, 0, "1"}};
  // Numbers are entered when a person is queued, not when their turn comes, so a child reached by
  // two lines is never queued twice.
  numbered.emplace(person, "1");
  // The d'Aboville numbers say who is whose; the rows have no number of another kind.
  while (!queue.empty()) {
    Queued d = std::move(queue.front());
    queue.pop_front();
    s.deepest = std::max(s.deepest, d.generation);
    const std::string relation = DescendantRelation(d.generation, links.SexOf(d.code));
    if (const auto at = placed.find(d.code); at != placed.end()) {
      // Placed already beside a spouse who descends too: that row is theirs as well.
      Chosen& row = s.rows[at->second];
      // The descent goes in front because the spouse's part ends in "of" and the partner's name
      // must follow it: "wife of" becomes "granddaughter; wife of". Band and partner stay as the
      // spouse's row set them.
      row.relation = relation + "; " + row.relation;
      row.numberText = d.number;
    } else {
      placed.emplace(d.code, s.rows.size());
      s.rows.push_back(Chosen{d.code, d.generation, 0, d.number, relation, 0, true});
    }
    const std::vector<FamilyLinks::Couple> marriages = links.MarriagesOf(d.code);
    if (who.spouses) {
      for (const FamilyLinks::Couple& c : marriages) {
        const std::int32_t spouse = Partner(c, d.code);
        // Skips an unknown spouse, one married twice to the same person, and a cousin who already
        // has a row.
        if (spouse <= 0 || placed.count(spouse) != 0) continue;
        placed.emplace(spouse, s.rows.size());
        s.rows.push_back(Chosen{
            spouse, d.generation, 0, {}, SpouseWord(links.SexOf(spouse)) + " of", d.code, true});
      }
    }
    // Tested after the spouses, so the last generation still shows them but queues no children.
    // With a limit of 2 the grandchildren are the last; 0 sets no limit.
    if (who.generations > 0 && d.generation >= who.generations) continue;
    // Counts on across all marriages: after two children of the first, the second marriage's child
    // is "1.3".
    int child_number = 0;
    for (const FamilyLinks::Couple& c : marriages) {
      for (const std::int32_t child : links.ChildrenOf(c.marriage)) {
        std::string number = d.number + "." + std::to_string(++child_number);
        if (const auto seen = numbered.find(child); seen != numbered.end()) {
          s.reachedAgain.push_back({child, seen->second, std::move(number)});
          continue;
        }
        numbered.emplace(child, number);
        queue.push_back({child, d.generation + 1, std::move(number)});
      }
    }
  }
  return s;
}

// The order of the calls to add is the order of the rows, and the first relation given to a person
// stays.
Selection Family(std::int32_t person, const FamilyLinks& links) {
  Selection s;
  std::unordered_set<std::int32_t> placed;
  // A family has no numbering of its own: the relations say who is who.
  const auto add = [&](std::int32_t code, int band, std::string relation) {
    if (code <= 0 || !placed.insert(code).second) return;
    s.rows.push_back(Chosen{code, band, 0, {}, std::move(relation), 0, true});
  };
  const FamilyLinks::Couple parents = links.CoupleOf(links.ParentsOf(person));
  add(parents.husband, -1, "father");
  add(parents.wife, -1, "mother");
  add(person, 0, "self");
  const std::vector<FamilyLinks::Couple> marriages = links.MarriagesOf(person);
  for (const FamilyLinks::Couple& c : marriages) {
    const std::int32_t spouse = Partner(c, person);
    add(spouse, 0, SpouseWord(links.SexOf(spouse)));
  }
  // Only the parents' own marriage is read, so half-siblings stay off. The person is among these
  // children too, but already has a row, so add drops them.
  for (const std::int32_t sibling : links.ChildrenOf(parents.marriage)) {
    const Sex sex = links.SexOf(sibling);
    add(sibling, 0, sex == Sex::kMale ? "brother" : sex == Sex::kFemale ? "sister" : "sibling");
  }
  for (const FamilyLinks::Couple& c : marriages) {
    for (const std::int32_t child : links.ChildrenOf(c.marriage)) {
      add(child, 1, DescendantRelation(1, links.SexOf(child)));
    }
  }
  // Rows are added in rising bands, so the last one holds the deepest.
  s.deepest = s.rows.empty() ? 0 : s.rows.back().band;
  return s;
}

Selection People(const WhoSettings& who) {
  Selection s;
  std::unordered_set<std::int32_t> placed;
  for (const std::int32_t code : who.people) {
    if (code <= 0 || !placed.insert(code).second) continue;
    // Counted from the rows kept, so a dropped code leaves no gap: 15, 1, 6, 1 gives numbers 1, 2,
    // 3.
    const auto n = static_cast<std::int32_t>(s.rows.size()) + 1;
    s.rows.push_back(Chosen{code, 0, n, std::to_string(n), {}, 0, true});
  }
  return s;
}

}  // namespace

Selection Select(const WhoSettings& who, std::int32_t person, const FamilyLinks& links) {
  switch (who.kind) {
    case WhoSettings::Kind::kDescendants:
      return Descendants(who, person, links);
    case WhoSettings::Kind::kFamily:
      return Family(person, links);
    case WhoSettings::Kind::kPeople:
      return People(who);
    // Ancestors yield an empty selection here.
    case WhoSettings::Kind::kAncestors:
      break;
  }
  return {};
}

std::string AncestorRelation(std::int32_t ancestor_number) {
  int generation = 0;
  // A father's number is twice the child's and a mother's one more, so each halving steps one
  // generation down: 13, 6, 3, 1 is three steps, and odd 13 gives "great-grandmother".
  for (auto n = static_cast<std::uint32_t>(ancestor_number); n > 1; n >>= 1) ++generation;
  if (generation == 0) return "self";
  return GrandPrefix(generation) + (ancestor_number % 2 == 0 ? "father" : "mother");
}

std::string DescendantRelation(int generation, Sex sex) {
  if (generation <= 0) return "self";
  const char* word = sex == Sex::kMale ? "son" : sex == Sex::kFemale ? "daughter" : "child";
  return GrandPrefix(generation) + word;
}

std::string GenerationWords(WhoSettings::Kind kind, int band) {
  switch (kind) {
    case WhoSettings::Kind::kAncestors:
      // Bands count upwards from the person here, so parents are band 1, whereas on a family chart
      // they are negative.
      return band <= 0 ? std::string() : GrandPrefix(band) + "parents";
    case WhoSettings::Kind::kDescendants:
      return band <= 0 ? std::string() : GrandPrefix(band) + "children";
    case WhoSettings::Kind::kFamily:
      return band < 0 ? "parents" : band > 0 ? "children" : "spouses and siblings";
    case WhoSettings::Kind::kPeople:
      break;
  }
  return {};
}

std::string SelectionWords(WhoSettings::Kind kind) {
  switch (kind) {
    case WhoSettings::Kind::kAncestors:
      return "Ancestors of";
    case WhoSettings::Kind::kDescendants:
      return "Descendants of";
    case WhoSettings::Kind::kFamily:
      return "The family of";
    case WhoSettings::Kind::kPeople:
      break;
  }
  return "People chosen with";
}

std::string SelectionNoun(WhoSettings::Kind kind) {
  // A descendants chart counts their spouses too, a family chart all sorts of relatives.
  return kind == WhoSettings::Kind::kAncestors ? "ancestors" : "people";
}

}  // namespace zt::chart
