// The 10-character name key of a 40-character name: surname part then given-name part. The
// same key is stored with every person, so the rule is part of the database format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zt {
class WordTable;
}

namespace zt::database {

// The marks and word lists the rule reads: the surname marks from the options, the
// particles (words 11-22) and the three-letter beginnings of words after a surname (25-33).
struct NameKeyRule {
  std::string surname_open = "[";
  std::string surname_close = "]";
  std::vector<std::string> particles;  // compared with the upper-cased word
  std::vector<std::string> suffixes;   // compared with the word's first three bytes, upper-cased

  static NameKeyRule FromWords(const WordTable& words, std::string_view surname_open,
                               std::string_view surname_close);
};

// The name key of `name` (cut or padded to 40 bytes first), upper case.
std::string BuildNameKey(std::string_view name, const NameKeyRule& rule);

}  // namespace zt::database
