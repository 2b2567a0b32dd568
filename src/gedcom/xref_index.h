// A compact index of cross-references: each distinct xref text gets a small id, kept in one
// byte arena and an open-addressing table, so a file of a million people needs only a few
// bytes per record between the two passes of the import.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zt::gedcom {

inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

class XrefIndex {
 public:
  // The id of the text, added when new.
  std::uint32_t Intern(std::string_view xref);
  // The id when the text is known, else kNoId.
  std::uint32_t Find(std::string_view xref) const;
  std::size_t size() const { return offsets_.size(); }
  std::string_view Text(std::uint32_t id) const;

 private:
  std::size_t Slot(std::string_view xref, std::uint64_t hash) const;
  void Grow();

  std::string arena_;                   // the texts, back to back
  std::vector<std::uint64_t> offsets_;  // per id: offset << 16 | length
  std::vector<std::uint32_t> table_;    // id + 1 per slot; 0 = empty
  std::vector<std::uint32_t> hashes_;   // per slot: the low bits of its text's hash
};

}  // namespace zt::gedcom
