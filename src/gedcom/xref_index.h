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
  // A slot holds the hash beside the id, so that a look-up touches one place of the table,
  // and growing it needs no text hashed again.
  struct Slot {
    std::uint32_t id_plus_1 = 0;  // 0 = empty
    std::uint32_t hash = 0;       // of its text; its low bits place it
  };
  std::size_t Find(std::string_view xref, std::uint32_t hash) const;
  void Grow();

  std::string arena_;                   // the texts, back to back
  std::vector<std::uint64_t> offsets_;  // per id: offset << 16 | length
  std::vector<Slot> table_;
};

}  // namespace zt::gedcom
