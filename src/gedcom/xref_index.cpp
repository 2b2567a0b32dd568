// The cross-reference index.
#include "gedcom/xref_index.h"

namespace zt::gedcom {
namespace {

std::uint64_t Hash(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

constexpr std::size_t kMaxXref = 0xFFFF;  // longer texts are told apart by their first 64 KiB

}  // namespace

std::string_view XrefIndex::Text(std::uint32_t id) const {
  std::uint64_t o = offsets_[id];
  return std::string_view(arena_).substr(o >> 16, o & 0xFFFF);
}

std::size_t XrefIndex::Slot(std::string_view xref, std::uint64_t hash) const {
  std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  while (table_[i] != 0 && (hashes_[i] != check || Text(table_[i] - 1) != xref)) i = (i + 1) & mask;
  return i;
}

void XrefIndex::Grow() {
  std::vector<std::uint32_t> old;
  old.swap(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  hashes_.assign(table_.size(), 0);
  for (std::uint32_t v : old) {
    if (v == 0) continue;
    std::uint64_t h = Hash(Text(v - 1));
    std::size_t i = Slot(Text(v - 1), h);
    table_[i] = v;
    hashes_[i] = static_cast<std::uint32_t>(h >> 32);
  }
}

std::uint32_t XrefIndex::Intern(std::string_view xref) {
  xref = xref.substr(0, kMaxXref);
  if ((offsets_.size() + 1) * 2 > table_.size()) Grow();
  std::uint64_t h = Hash(xref);
  std::size_t i = Slot(xref, h);
  if (table_[i] != 0) return table_[i] - 1;
  auto id = static_cast<std::uint32_t>(offsets_.size());
  offsets_.push_back(static_cast<std::uint64_t>(arena_.size()) << 16 | xref.size());
  arena_.append(xref);
  table_[i] = id + 1;
  hashes_[i] = static_cast<std::uint32_t>(h >> 32);
  return id;
}

std::uint32_t XrefIndex::Find(std::string_view xref) const {
  if (table_.empty()) return kNoId;
  xref = xref.substr(0, kMaxXref);
  std::size_t i = Slot(xref, Hash(xref));
  return table_[i] == 0 ? kNoId : table_[i] - 1;
}

}  // namespace zt::gedcom
