// Code page 437 mapping tables.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/utf8.h"

namespace zt {
namespace {

constexpr std::array<char32_t, 256> kToUnicode = {
#include "platform/cp437_table.inc"
};

// Sorted (code point, byte) pairs for the reverse look-up, built once at compile time.
constexpr auto MakeReverse() {
  std::array<std::pair<char32_t, unsigned char>, 256> r{};
  for (int b = 0; b < 256; ++b) r[b] = {kToUnicode[b], static_cast<unsigned char>(b)};
  // Sorted by code point, then byte: the order lower_bound needs, and were a code point listed
  // twice, its lower byte would win.
  std::sort(r.begin(), r.end());
  return r;
}
constexpr auto kFromUnicode = MakeReverse();

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  return kToUnicode[byte];
}

std::optional<unsigned char> UnicodeToCp437(char32_t cp) {
  // Comes before the search because the table lists glyphs for control bytes: line feed U+000A
  // would not be found there as byte 10.
  if (cp < 0x80) return static_cast<unsigned char>(cp);  // ASCII, control codes included
  // Byte 0 is the least second half, so this stops at the first pair for cp, or at a larger code
  // point, which the next test rejects.
  auto it = std::lower_bound(kFromUnicode.begin(), kFromUnicode.end(),
                             std::pair<char32_t, unsigned char>{cp, 0});
  if (it != kFromUnicode.end() && it->first == cp) return it->second;
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = DecodeUtf8(text);
    // All or nothing: one bad step drops what out holds. Empty text gives an empty string, not
    // nullopt.
    if (step.kind != Utf8Step::Kind::kChar) return std::nullopt;
    const std::optional<unsigned char> byte = UnicodeToCp437(step.cp);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
    text.remove_prefix(step.length);
  }
  return out;
}

}  // namespace zt
