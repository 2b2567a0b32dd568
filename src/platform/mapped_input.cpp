/*
 * Fills one object either from a private read-only mapping or, when no mapping was made, by
 * reading the descriptor to its end. The move hands over whichever source was filled, and the
 * destructor unmaps.
 */
#include "platform/mapped_input.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/host_files.h"

namespace zt::platform {

MappedInput MappedInput::Open(const std::string& path, std::string& error) {
  MappedInput in;
  const UniqueFd fd = OpenToRead(path, true);
  if (!fd.valid()) {
    error = std::strerror(errno);
    return in;
  }
  FileFacts facts;
  // An empty file goes to the read loop, because mmap refuses a length of zero; so does a failed
  // mmap. A mapping stays valid after fd closes on return.
  if (FactsOf(fd, facts) && facts.kind == EntryKind::kFile && facts.size > 0) {
    void* map =
        ::mmap(nullptr, static_cast<std::size_t>(facts.size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (map != MAP_FAILED) {
      in.map_ = map;
      in.map_size_ = static_cast<std::size_t>(facts.size);
    }
  }
  if (in.map_ == nullptr) {
    char buf[1 << 16];
    for (;;) {
      const long r = ReadSome(fd, buf, sizeof buf);
      if (r < 0) error = std::strerror(errno);
      if (r <= 0) break;
      in.read_.append(buf, static_cast<std::size_t>(r));
    }
  }
  return in;
}

// Clearing the source's pointer keeps two destructors from unmapping the same pages.
MappedInput::MappedInput(MappedInput&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0)),
      read_(std::move(other.read_)) {}

MappedInput::~MappedInput() {
  if (map_ != nullptr) ::munmap(map_, map_size_);
}

}  // namespace zt::platform
