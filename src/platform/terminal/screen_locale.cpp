// Choosing the screen's character type, and each CP437 character as that type can write it.
#include "platform/terminal/screen_locale.h"

#include <wchar.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/terminal/cell_style.h"

namespace zt::platform::terminal {
namespace {

constexpr const char* kUtf8Default = "C.UTF-8";

// Whether the codeset part of a locale name (language_TERRITORY.codeset@modifier) is UTF-8,
// however it is spelled: "UTF-8", "utf8", "Utf_8".
bool NamesUtf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string plain;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain == "utf8";
}

// The thread's locale switched for as long as the object lives.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t locale) : saved_(uselocale(locale)) {}
  ~ThreadLocale() { uselocale(saved_); }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t saved_;
};

// Whether the thread's character type writes the character into one cell: a character set
// that lacks it gives no bytes, and one of another width would shift the rest of the row.
bool WritesInOneCell(char32_t cp) {
  const auto wide = static_cast<wchar_t>(cp);
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  return wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1) && wcwidth(wide) == 1;
}

}  // namespace

std::string CharacterTypeName(const std::function<const char*(const char*)>& variable) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = variable(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

bool TakesUtf8Default(std::string_view name, bool loaded) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  return !loaded && NamesUtf8(name);
}

void SetScreenLocale() {
  std::setlocale(LC_ALL, "");  // all stay C when one category named cannot be loaded
  const std::string name = CharacterTypeName([](const char* v) { return std::getenv(v); });
  const bool loaded = std::setlocale(LC_CTYPE, "") != nullptr;
  if (TakesUtf8Default(name, loaded)) std::setlocale(LC_CTYPE, kUtf8Default);
}

ShownCharacters CharactersShowing(const std::function<bool(char32_t)>& shows) {
  ShownCharacters out{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const char32_t cp = Cp437ToUnicode(byte);
    const bool as_itself = cp != 0 && shows(cp);
    out[byte] = as_itself ? static_cast<wchar_t>(cp)
                          : static_cast<wchar_t>(static_cast<unsigned char>(AsciiFallback(byte)));
  }
  return out;
}

ShownCharacters CharactersOfLocale(locale_t locale) {
  ThreadLocale in(locale);
  return CharactersShowing(WritesInOneCell);
}

}  // namespace zt::platform::terminal
