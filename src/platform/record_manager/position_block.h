// The position block: the caller's 128 bytes for each open file, the engine's own between
// calls. It names the file's slot in the engine (with the slot's generation, so that a block
// of a closed file reaches nothing), the current record (0 = none) and the key path it was
// reached by (-1 = none). Integers are little-endian, so a block means the same on any host.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/record_manager/status.h"

namespace zt::platform {

class PositionBlock {
 public:
  explicit PositionBlock(std::span<char> bytes) : b_(bytes) {}

  // True when the block was filled by an Open of this engine.
  static bool Ours(std::span<const char> bytes) {
    return bytes.size() >= kPositionBlockSize && std::memcmp(bytes.data(), kMagic, 4) == 0;
  }

  std::uint32_t Slot() const { return Get32(kSlotAt); }
  std::uint32_t Generation() const { return Get32(kGenerationAt); }
  std::int64_t Pos() const {
    return static_cast<std::int64_t>(Get32(kPosAt) |
                                     (static_cast<std::uint64_t>(Get32(kPosAt + 4)) << 32));
  }
  std::int32_t Path() const { return static_cast<std::int32_t>(Get32(kPathAt)); }

  void SetPos(std::int64_t pos) {
    const auto u = static_cast<std::uint64_t>(pos);
    Put32(kPosAt, static_cast<std::uint32_t>(u));
    Put32(kPosAt + 4, static_cast<std::uint32_t>(u >> 32));
  }
  void SetPath(int key_number) { Put32(kPathAt, static_cast<std::uint32_t>(key_number)); }

  // A freshly opened file: no current record, no key path.
  void Fill(std::uint32_t slot, std::uint32_t generation) {
    std::memcpy(b_.data(), kMagic, 4);
    Put32(kSlotAt, slot);
    Put32(kGenerationAt, generation);
    SetPos(0);
    SetPath(-1);
  }
  // A closed file's block: blank, as before its Open.
  void Clear() { std::memset(b_.data(), ' ', kPositionBlockSize); }

 private:
  static constexpr char kMagic[4] = {'Z', 'T', 'R', 'M'};
  static constexpr std::size_t kSlotAt = 4, kGenerationAt = 8, kPosAt = 12, kPathAt = 20;

  void Put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<char>(v >> (8 * i));
  }
  std::uint32_t Get32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b_[at + i]);
    return v;
  }

  std::span<char> b_;
};

}  // namespace zt::platform
