// The character set the screen is drawn in, and what each CP437 character becomes in it.
// The locale's character type decides, except where the environment names no character set
// (no LC_ALL, LC_CTYPE or LANG, as after `env -i`, on a minimal machine or over a plain ssh;
// or the C/POSIX locale): then C.UTF-8 stands in, since the C locale's ASCII would turn every
// accented letter and box line into a stand-in on a terminal that draws UTF-8 anyway.
#pragma once

#include <locale.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace zt::platform::terminal {

// The locale name the environment gives the character type: LC_ALL, else LC_CTYPE, else
// LANG, the first one set and not empty; empty when there is none. `variable` looks one up
// (std::getenv).
std::string CharacterTypeName(const std::function<const char*(const char*)>& variable);

// Whether the screen takes C.UTF-8 for the character type: the name says nothing of a
// character set (empty, "C", "POSIX"), or it names UTF-8 but that locale cannot be loaded
// (`loaded`), as when a client sends a locale the machine has not generated.
bool TakesUtf8Default(std::string_view name, bool loaded);

// Sets the program's locale from the environment, the character type as TakesUtf8Default
// says. When C.UTF-8 itself cannot be loaded the C locale stays.
void SetScreenLocale();

// The character drawn for each CP437 byte.
using ShownCharacters = std::array<wchar_t, 256>;

// Each byte as its Unicode character where `shows` accepts that character, else as its
// closest ASCII form (AsciiFallback); 0 as a blank.
ShownCharacters CharactersShowing(const std::function<bool(char32_t)>& shows);

// The characters as the character type of `locale` can write them: each byte as itself
// where the locale's character set has it one cell wide, else its closest form.
// LC_GLOBAL_LOCALE is the program's locale.
ShownCharacters CharactersOfLocale(locale_t locale);

}  // namespace zt::platform::terminal
