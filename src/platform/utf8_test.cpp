// The UTF-8 decoder against the table of well-formed byte sequences, its edges on both sides,
// and the encoder read back through it.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zt {
namespace {

using Kind = Utf8Step::Kind;

TEST(Utf8, DecodesTheEdgesOfEveryRangeAndRefusesWhatLiesBeyond) {
  struct Case {
    const char* bytes;
    Kind kind;
    char32_t cp;  // for kChar
    std::size_t length;
  } cases[] = {
      {"A", Kind::kChar, 'A', 1},
      {"\x7F", Kind::kChar, 0x7F, 1},
      {"\xC2\x80", Kind::kChar, 0x80, 2},
      {"\xDF\xBF", Kind::kChar, 0x7FF, 2},
      {"\xE0\xA0\x80", Kind::kChar, 0x800, 3},
      {"\xED\x9F\xBF", Kind::kChar, 0xD7FF, 3},
      {"\xEE\x80\x80", Kind::kChar, 0xE000, 3},
      {"\xEF\xBF\xBF", Kind::kChar, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", Kind::kChar, 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", Kind::kChar, 0x10FFFF, 4},
      {"\xC3\xA9xyz", Kind::kChar, 0xE9, 2},  // what follows is left alone
      // Bytes that start nothing: one invalid byte each.
      {"\x80", Kind::kInvalid, 0, 1},
      {"\xBF\x80", Kind::kInvalid, 0, 1},
      {"\xC0\xAF", Kind::kInvalid, 0, 1},  // overlong "/"
      {"\xC1\xBF", Kind::kInvalid, 0, 1},
      {"\xF5\x80\x80\x80", Kind::kInvalid, 0, 1},
      {"\xFF", Kind::kInvalid, 0, 1},
      // A second byte out of the lead's range: the lead alone is the invalid piece.
      {"\xE0\x80\xAF", Kind::kInvalid, 0, 1},      // overlong
      {"\xE0\x9F\xBF", Kind::kInvalid, 0, 1},      // overlong U+07FF
      {"\xED\xA0\x80", Kind::kInvalid, 0, 1},      // surrogate U+D800
      {"\xED\xBF\xBF", Kind::kInvalid, 0, 1},      // surrogate U+DFFF
      {"\xF0\x8F\xBF\xBF", Kind::kInvalid, 0, 1},  // overlong U+FFFF
      {"\xF4\x90\x80\x80", Kind::kInvalid, 0, 1},  // U+110000
      // A later byte that is no continuation: the well-formed start before it is one piece.
      {"\xC3"
       "A",
       Kind::kInvalid, 0, 1},
      {"\xE2\x82"
       "A",
       Kind::kInvalid, 0, 2},
      {"\xF0\x9F\x98"
       "A",
       Kind::kInvalid, 0, 3},
      {"\xE2\xC3\xA9", Kind::kInvalid, 0, 1},
      // Cut short: more bytes could still finish the character.
      {"\xC3", Kind::kIncomplete, 0, 1},
      {"\xE2\x82", Kind::kIncomplete, 0, 2},
      {"\xF0\x9F\x98", Kind::kIncomplete, 0, 3},
      {"\xED", Kind::kIncomplete, 0, 1},
  };
  for (const auto& c : cases) {
    const std::string_view bytes(c.bytes);
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Utf8Step step = DecodeUtf8(bytes);
    EXPECT_EQ(step.kind, c.kind);
    EXPECT_EQ(step.length, c.length);
    if (c.kind == Kind::kChar) {
      EXPECT_EQ(static_cast<std::uint32_t>(step.cp), static_cast<std::uint32_t>(c.cp));
    }
  }
}

TEST(Utf8, EveryCodePointEncodesToBytesThatDecodeBackToIt) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, cp);
    const Utf8Step step = DecodeUtf8(bytes);
    ASSERT_EQ(step.kind, Kind::kChar) << std::hex << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(static_cast<std::uint32_t>(step.cp), static_cast<std::uint32_t>(cp));
    ASSERT_EQ(step.length, bytes.size());
    ASSERT_EQ(bytes.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
  }
}

}  // namespace
}  // namespace zt
