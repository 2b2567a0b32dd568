// The one UTF-8 decoder and encoder of the system. Strict: overlong forms, surrogates
// (U+D800-U+DFFF) and values above U+10FFFF are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zt {

struct Utf8Step {
  enum class Kind {
    kChar,        // `cp` is the character, `length` its bytes (1 to 4)
    kInvalid,     // the first `length` bytes are no character (see below)
    kIncomplete,  // the bytes end inside a character that more bytes could still finish
  };
  Kind kind = Kind::kInvalid;
  char32_t cp = 0;
  std::size_t length = 1;
};

// Decodes the character at the start of `bytes`, which must not be empty.
// A bad byte: the longest start of a well-formed character before it (or that one byte, when
// it cannot start one) is one invalid piece, so a decoder that skips it resumes at the byte
// that broke the character. Callers that read stray bytes in another set (a GEDCOM file's
// pasted Windows text) take only the first byte and decode again after it.
Utf8Step DecodeUtf8(std::string_view bytes);

// True when the bytes are UTF-8 from start to end.
bool IsUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace zt
