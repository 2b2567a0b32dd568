// Who is on a chart other than the ancestors: the descendants of the person, the person's
// family, or people chosen one by one; each row with its band (the generation from the person),
// its number and what the row's person is to the person. Made from the family links before the
// layout, which draws every selection the same way. Also the words of the relations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_settings.h"
#include "chart/family_links.h"

namespace zt::chart {

// One row of a selection, top to bottom as the chart shows them.
struct Chosen {
  std::int32_t code = 0;
  int band = 0;              // generations below the person (negative above)
  std::int32_t number = 0;   // the place in the walk or the list; 0 on a family chart
  std::string numberText;    // as shown: d'Aboville numbers for descendants ("1.2.1")
  std::string relation;      // to the person: "granddaughter"; a spouse's ends in "of"
  std::int32_t partner = 0;  // a spouse's row: whose spouse (their name follows "of")
  bool shown = true;         // set by the layout's first pass: the row's person takes a row
};

struct Selection {
  std::vector<Chosen> rows;
  // Persons reached a second time by another line (a marriage of cousins): named once, at the
  // first, and told for the checks.
  struct Again {
    std::int32_t code = 0;
    std::string first, again;  // their numbers
  };
  std::vector<Again> reachedAgain;
  int deepest = 0;  // the deepest band reached
};

// The selection the settings ask for around person (kAncestors has none: the ancestor walk
// makes that chart).
Selection Select(const WhoSettings& who, std::int32_t person, const FamilyLinks& links);

// What a relative is to the person, by the couples' word for their sex.
std::string AncestorRelation(std::int32_t ancestor_number);
std::string DescendantRelation(int generation, Sex sex);
// "parents", "grandparents", "great-grandparents", "2nd great-grandparents", ... for an
// ancestors chart; "children", "grandchildren", ... for descendants; empty for the person's own.
std::string GenerationWords(WhoSettings::Kind kind, int band);
// "Ancestors of", "Descendants of", "The family of", "People chosen with".
std::string SelectionWords(WhoSettings::Kind kind);
// "ancestors", else "people": what a cut note counts.
std::string SelectionNoun(WhoSettings::Kind kind);

}  // namespace zt::chart
