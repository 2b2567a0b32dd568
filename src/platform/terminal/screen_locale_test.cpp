// The screen's character type chosen from the environment, and the CP437 characters as
// a UTF-8, an ASCII and a Latin-1 character set show them.
#include "platform/terminal/screen_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zt::platform::terminal {
namespace {

struct NameCase {
  std::map<std::string, std::string> environment;
  std::string name;
};

TEST(ScreenLocale, CharacterTypeNameFollowsThePosixOrder) {
  const NameCase kCases[] = {
      {{}, ""},
      {{{"LANG", ""}}, ""},
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "en_US.ISO-8859-1"}}, "en_US.ISO-8859-1"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "fr_FR"}, {"LC_ALL", "C"}}, "C"},
      {{{"LANG", "C.UTF-8"}, {"LC_CTYPE", ""}, {"LC_ALL", ""}}, "C.UTF-8"},  // empty is unset
      {{{"LC_MESSAGES", "de_DE.UTF-8"}}, ""},  // other categories say nothing of it
  };
  for (const auto& c : kCases) {
    const auto look_up = [&](const char* variable) -> const char* {
      auto it = c.environment.find(variable);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(CharacterTypeName(look_up), c.name) << "expected " << c.name;
  }
}

struct DefaultCase {
  const char* name;
  bool loaded;
  bool takes_utf8;
};

TEST(ScreenLocale, Utf8StandsInOnlyWhereNoOtherCharacterSetIsNamed) {
  const DefaultCase kCases[] = {
      {"", true, true},
      {"C", true, true},
      {"POSIX", true, true},
      {"C.UTF-8", true, false},
      {"de_DE.UTF-8", true, false},
      {"en_US.ISO-8859-1", true, false},  // named and there: respected
      {"en_US", true, false},
      {"de_DE.UTF-8", false, true},  // named but not generated here: UTF-8 all the same
      {"de_DE.utf8", false, true},
      {"sr_RS.UTF-8@latin", false, true},
      {"en_US.ISO-8859-1", false, false},  // not there: the C locale's ASCII is its subset
      {"en_US", false, false},
      {"UTF-8", false, false},  // no codeset part
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TakesUtf8Default(c.name, c.loaded), c.takes_utf8)
        << '"' << c.name << "\" loaded " << c.loaded;
  }
}

// Expected characters: ü ─ ├ ƒ α for the CP437 bytes below, in three character sets.
constexpr unsigned char kBytes[] = {0x81, 0xC4, 0xC3, 0x9F, 0xE0, 'M', 0};
constexpr wchar_t kUnicode[] = {L'\u00FC', L'\u2500', L'\u251C', L'\u0192', L'\u03B1', L'M', L' '};
constexpr wchar_t kAscii[] = {L'u', L'-', L'+', L'f', L'a', L'M', L' '};
constexpr wchar_t kLatin1[] = {L'\u00FC', L'-', L'+', L'f', L'a', L'M', L' '};

void ExpectShown(const ShownCharacters& shown, const wchar_t (&expected)[std::size(kBytes)]) {
  for (std::size_t i = 0; i < std::size(kBytes); ++i) {
    EXPECT_EQ(shown[kBytes[i]], expected[i]) << "CP437 " << int{kBytes[i]};
  }
}

TEST(ScreenLocale, EachCharacterAsItselfWhereTheSetHasItElseItsClosestForm) {
  ExpectShown(CharactersShowing([](char32_t) { return true; }), kUnicode);
  ExpectShown(CharactersShowing([](char32_t cp) { return cp < 0x80; }), kAscii);
  ExpectShown(CharactersShowing([](char32_t cp) { return cp <= 0xFF; }), kLatin1);
}

// A locale object of the character type alone, freed at the end of the test.
class CharacterType {
 public:
  explicit CharacterType(const char* name) : locale_(newlocale(LC_CTYPE_MASK, name, nullptr)) {}
  ~CharacterType() {
    if (locale_ != nullptr) freelocale(locale_);
  }
  CharacterType(const CharacterType&) = delete;
  CharacterType& operator=(const CharacterType&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

TEST(ScreenLocale, TheLocalesOwnCharacterSetDecides) {
  CharacterType utf8("C.UTF-8");
  ASSERT_NE(utf8.get(), nullptr) << "C.UTF-8 is part of the C library here";
  ExpectShown(CharactersOfLocale(utf8.get()), kUnicode);
  CharacterType ascii("C");
  ASSERT_NE(ascii.get(), nullptr);
  ExpectShown(CharactersOfLocale(ascii.get()), kAscii);
  // The thread's own locale is given back: the C locale of a test program writes no ü.
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  EXPECT_EQ(wcrtomb(bytes, L'\u00FC', &state), static_cast<std::size_t>(-1));
}

}  // namespace
}  // namespace zt::platform::terminal
