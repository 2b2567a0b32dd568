// Code page 437 to and from Unicode: used only at the edges (terminal, keyboard, GEDCOM, previews).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

// The Unicode code point shown for a CP437 byte (0 shows as a blank, 1-31 and 127 as glyphs).
char32_t Cp437ToUnicode(unsigned char byte);
// The CP437 byte for a code point, when the code page has it (graphic glyphs included).
std::optional<unsigned char> UnicodeToCp437(char32_t cp);
// A CP437 byte string as UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
// UTF-8 text as CP437 bytes; nothing when the bytes are not UTF-8 or a character has no
// CP437 byte.
std::optional<std::string> Utf8ToCp437(std::string_view text);

}  // namespace zt
