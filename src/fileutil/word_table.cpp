// The numbered word table.
#include "fileutil/word_table.h"

namespace zt {

// Both look-ups check the one-based number before subtracting 1, so zero, negative and too large
// numbers never index the vector.
const std::string& WordTable::Word(int n) const {
  static const std::string kEmpty;
  if (n < 1 || n > Count()) return kEmpty;
  return words_[static_cast<std::size_t>(n - 1)];
}

std::string* WordTable::Entry(int n) {
  if (n < 1 || n > Count()) return nullptr;
  return &words_[static_cast<std::size_t>(n - 1)];
}

}  // namespace zt
