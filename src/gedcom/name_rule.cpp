// The name-key rule from a language file.
#include "gedcom/name_rule.h"

#include <string>
#include <vector>

#include "fileutil/word_table.h"

namespace zt::gedcom {
namespace {
#include "language_txt.inc"
}  // namespace

// Cuts the bytes at each newline into words and builds the key rule from them as a word table. The
// built-in rule takes the same path with the language text compiled in. Empty lines stay as empty
// words, so later words keep their positions.
database::NameKeyRule NameKeyRuleFromLanguage(std::string_view bytes, std::string_view open,
                                              std::string_view close) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = bytes.find('\n', i);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view w = bytes.substr(i, end - i);
    if (!w.empty() && w.back() == '\r') w.remove_suffix(1);
    words.emplace_back(w);
    // Steps past the newline; a final newline therefore adds no empty word.
    i = end + 1;
  }
  return database::NameKeyRule::FromWords(WordTable(std::move(words)), open, close);
}

database::NameKeyRule DefaultNameKeyRule() {
  return NameKeyRuleFromLanguage(
      std::string_view(reinterpret_cast<const char*>(kLanguageSource), sizeof kLanguageSource));
}

}  // namespace zt::gedcom
