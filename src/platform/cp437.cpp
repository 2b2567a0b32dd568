// Code page 437 mapping tables.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace zt {
namespace {

constexpr std::array<char32_t, 256> kToUnicode = {
#include "platform/cp437_table.inc"
};

// Sorted (code point, byte) pairs for the reverse look-up, built once at compile time.
constexpr auto MakeReverse() {
  std::array<std::pair<char32_t, unsigned char>, 256> r{};
  for (int b = 0; b < 256; ++b) r[b] = {kToUnicode[b], static_cast<unsigned char>(b)};
  std::sort(r.begin(), r.end());
  return r;
}
constexpr auto kFromUnicode = MakeReverse();

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  return kToUnicode[byte];
}

std::optional<unsigned char> UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);  // ASCII, control codes included
  auto it = std::lower_bound(kFromUnicode.begin(), kFromUnicode.end(),
                             std::pair<char32_t, unsigned char>{cp, 0});
  if (it != kFromUnicode.end() && it->first == cp) return it->second;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zt
