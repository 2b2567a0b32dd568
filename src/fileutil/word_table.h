// The numbered word table: every text the person sees. The shell loads it from the language
// file; it sits this low because the database and toolkit messages read it too.
#pragma once

#include <string>
#include <vector>

namespace zt {

class WordTable {
 public:
  WordTable() = default;
  explicit WordTable(std::vector<std::string> words) : words_(std::move(words)) {}

  // Word n (from 1). A number beyond the table gives the empty text: a language file of
  // fewer lines than the program reads still runs, with those prompts left blank.
  const std::string& Word(int n) const;
  // The entry itself, for the few in-place changes; null beyond the table.
  std::string* Entry(int n);
  int Count() const { return static_cast<int>(words_.size()); }

 private:
  std::vector<std::string> words_;
};

}  // namespace zt
