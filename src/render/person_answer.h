// What zt-chart says of a PERSON answer that found nobody: how it was searched, and the names
// closest to it.
#pragma once

#include <string>

#include "database/forgiving_search.h"

namespace zt::render {

// "nobody found for "smyth" (tried as a name, as a surname "? smyth" and as a reference
// "/smyth", in any letter case, with or without accents); the closest names: Jane Smith
// (16), ...", in UTF-8.
std::string NobodyFound(const database::FoundPeople& found);

}  // namespace zt::render
