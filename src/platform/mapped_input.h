// An input read whole: mapped when it is a regular file (the page cache holds it, not the
// program's memory), else read into memory (a pipe, a device).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zt::platform {

class MappedInput {
 public:
  // The input at path; on failure its bytes are what could be read and error says why.
  static MappedInput Open(const std::string& path, std::string& error);

  MappedInput() = default;
  MappedInput(MappedInput&& other) noexcept;
  MappedInput& operator=(MappedInput&&) = delete;
  MappedInput(const MappedInput&) = delete;
  ~MappedInput();

  std::string_view bytes() const {
    return map_ ? std::string_view(static_cast<const char*>(map_), map_size_) : read_;
  }

 private:
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::string read_;
};

}  // namespace zt::platform
