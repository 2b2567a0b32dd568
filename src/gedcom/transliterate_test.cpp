// The import's shared transliteration: the same Latin whether it was prepared on a thread of its
// own or built by the first text, from any thread.
#include "gedcom/transliterate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zt::gedcom {
namespace {

// Cyrillic, Greek, Arabic, Hangul; Han from the table, and Han whose reading takes its
// neighbour (重庆), from ICU.
const std::vector<std::u32string> kTexts = {U"Иван",   U"Παπαδόπουλος", U"عبد",
                                            U"김이박", U"王李张",       U"重庆"};

std::vector<std::u32string> LatinOf(SharedTransliteration& latin) {
  std::vector<std::u32string> out;
  if (!latin.Ready()) return out;
  for (const auto& text : kTexts) out.push_back(latin.ToLatin(text));
  return out;
}

TEST(SharedTransliteration, PreparedAheadGivesTheSameLatinOnEveryThread) {
  SharedTransliteration plain;
  const std::vector<std::u32string> expected = LatinOf(plain);
  ASSERT_EQ(expected.size(), kTexts.size());
  EXPECT_TRUE(expected[4] == U"w\u00E1ng l\u01D0 zh\u0101ng");
  EXPECT_TRUE(expected[5] == U"ch\u00F3ng q\u00ECng");

  // Prepared, warmed with letters of some of the scripts (Han's left to its table), both
  // twice, while four threads transliterate: the same Latin.
  SharedTransliteration prepared;
  prepared.Prepare();
  prepared.Warm(U"\u0418\u738B\u03B1");
  prepared.Prepare();  // once is enough; a second call changes nothing
  prepared.Warm(U"\uAC00");
  std::vector<std::vector<std::u32string>> got(4);
  {
    std::vector<std::jthread> threads;
    for (auto& g : got) threads.emplace_back([&prepared, &g] { g = LatinOf(prepared); });
  }
  for (const auto& g : got) EXPECT_TRUE(g == expected);

  // Warmed alone, or with Han alone (nothing to build), it is built all the same.
  SharedTransliteration warmed, han_only;
  warmed.Warm(U"\u0639");
  han_only.Warm(U"\u738B");
  EXPECT_TRUE(LatinOf(warmed) == expected);
  EXPECT_TRUE(LatinOf(han_only) == expected);
}

}  // namespace
}  // namespace zt::gedcom
