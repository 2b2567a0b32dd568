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

  SharedTransliteration prepared;
  prepared.Prepare();
  prepared.Prepare();  // once is enough; a second call changes nothing
  std::vector<std::vector<std::u32string>> got(4);
  {
    std::vector<std::jthread> threads;
    for (auto& g : got) threads.emplace_back([&prepared, &g] { g = LatinOf(prepared); });
  }
  for (const auto& g : got) EXPECT_TRUE(g == expected);
}

}  // namespace
}  // namespace zt::gedcom
