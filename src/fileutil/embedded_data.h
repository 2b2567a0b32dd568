// The bytes of a data file compiled into the program (zt_embed: a generated array of
// unsigned char, exactly the file's bytes, with no terminating zero) as text.
#pragma once

#include <cstddef>
#include <string_view>

namespace zt {

template <std::size_t N>
std::string_view EmbeddedText(const unsigned char (&bytes)[N]) {
  return {reinterpret_cast<const char*>(bytes), N};
}

}  // namespace zt
