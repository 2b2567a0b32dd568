// The name-key rule an import uses: from a language file when the folder has one, else from
// the language file this program carries.
#pragma once

#include <string_view>

#include "database/name_key.h"

namespace zt::gedcom {

// The rule of a language file's bytes (one word per line, CR LF or LF).
database::NameKeyRule NameKeyRuleFromLanguage(std::string_view bytes, std::string_view open = "[",
                                              std::string_view close = "]");
// The rule of the language file shipped with the program.
database::NameKeyRule DefaultNameKeyRule();

}  // namespace zt::gedcom
