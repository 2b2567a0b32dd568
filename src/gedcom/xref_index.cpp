// The cross-reference index.
#include "gedcom/xref_index.h"

namespace zt::gedcom {
namespace {

std::uint32_t Hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Slots are chosen by low bits, so the high half is folded into them before being dropped.
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

constexpr std::size_t kMaxXref = 0xFFFF;  // longer texts are told apart by their first 64 KiB

}  // namespace

// Offset 5 with length 3 is stored as 327683 and unpacked here; the view points into arena_, so
// adding a text may invalidate it.
std::string_view XrefIndex::Text(std::uint32_t id) const {
  std::uint64_t o = offsets_[id];
  return std::string_view(arena_).substr(o >> 16, o & 0xFFFF);
}

// Probes linearly to the matching slot or the first empty one, where Intern inserts; without an
// empty slot it might never end.
std::size_t XrefIndex::Find(std::string_view xref, std::uint32_t hash) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  while (table_[i].id_plus_1 != 0 &&
         (table_[i].hash != hash || Text(table_[i].id_plus_1 - 1) != xref))
    i = (i + 1) & mask;
  return i;
}

// Doubling from 1024 keeps the size a power of two, as the masks need.
void XrefIndex::Grow() {
  std::vector<Slot> old(table_.empty() ? 1024 : table_.size() * 2);
  old.swap(table_);
  const std::size_t mask = table_.size() - 1;
  for (const Slot& s : old) {
    if (s.id_plus_1 == 0) continue;
    std::size_t i = s.hash & mask;
    while (table_[i].id_plus_1 != 0) i = (i + 1) & mask;
    table_[i] = s;
  }
}

std::uint32_t XrefIndex::Intern(std::string_view xref) {
  xref = xref.substr(0, kMaxXref);
  // Keeps the table at most half full: with 512 texts, 1026 > 1024 grows it. Growing moves slots,
  // so it comes before Find.
  if ((offsets_.size() + 1) * 2 > table_.size()) Grow();
  const std::uint32_t h = Hash(xref);
  const std::size_t i = Find(xref, h);
  if (table_[i].id_plus_1 != 0) return table_[i].id_plus_1 - 1;
  auto id = static_cast<std::uint32_t>(offsets_.size());
  offsets_.push_back(static_cast<std::uint64_t>(arena_.size()) << 16 | xref.size());
  arena_.append(xref);
  table_[i] = Slot{id + 1, h};
  return id;
}

std::uint32_t XrefIndex::Find(std::string_view xref) const {
  // With no slots the mask would wrap to all ones and index past the table.
  if (table_.empty()) return kNoId;
  xref = xref.substr(0, kMaxXref);
  const std::size_t i = Find(xref, Hash(xref));
  return table_[i].id_plus_1 == 0 ? kNoId : table_[i].id_plus_1 - 1;
}

}  // namespace zt::gedcom
