// Byte-string helpers shared by every layer: all texts of the system are CP437 byte strings,
// and the three number rules that recur across the program are written once here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zt {

using Bytes = std::string;  // CP437 bytes; read them as unsigned char

// Removes trailing blanks (character 32 only, as the system's own trimming does).
std::string TrimRight(std::string_view s);
// Removes leading blanks.
std::string TrimLeft(std::string_view s);
std::string Trim(std::string_view s);
// Upper case of a-z only; every other byte is kept, accented letters included.
std::string Upper(std::string_view s);
// Cuts or pads with blanks on the right to exactly n bytes.
std::string FitWidth(std::string_view s, std::size_t n);

// The whole-number rule: blanks skipped anywhere, one leading sign, digits up to any other
// character, 0 when there are none. Clamped to the 32-bit range instead of overflowing.
std::int32_t WholeNumber(std::string_view s);

// A typed answer read as a decimal number literal (leading blanks skipped, stops at the first
// character that cannot continue the number; no hex, no inf/nan) and rounded to a whole number,
// a half going to the even neighbour. Clamped to the 32-bit range.
std::int32_t DecimalAnswer(std::string_view s);

// A number as the program prints it: a leading blank (or the minus sign) and one trailing blank.
std::string FormatNumber(std::int64_t n);

// 4-byte codes stored most significant byte first; four zero bytes mean none.
std::string EncodeCode(std::int32_t code);
std::int32_t DecodeCode(std::string_view four_bytes);

}  // namespace zt
