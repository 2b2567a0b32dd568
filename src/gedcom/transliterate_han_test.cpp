#include "gedcom/transliterate_han.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace zt::gedcom {
namespace {

std::u32string IcuLatin(icu::Transliterator& to_latin, const std::u32string& text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF32(
      reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
  to_latin.transliterate(u);
  std::u32string out;
  for (int32_t i = 0; i < u.length(); i += U16_LENGTH(u.char32At(i)))
    out.push_back(static_cast<char32_t>(u.char32At(i)));
  return out;
}

class HanReadingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    to_latin_.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status) && to_latin_);
  }
  std::u32string Table(const std::u32string& run) {
    std::u32string out = U"untouched";
    return HanReadingsToLatin(run, out) ? out : U"<none>";
  }
  std::unique_ptr<icu::Transliterator> to_latin_;
};

// Each character alone, and all of them in one run (each parted from the next by the space ICU
// puts between them), as ICU writes them.
TEST_F(HanReadingsTest, EveryEntryReadsAsIcuReadsIt) {
  const std::u32string all = HanReadingCharacters();
  ASSERT_GT(all.size(), 20000u);  // the unified ideographs at least
  for (char32_t c : all) {
    const std::u32string one(1, c);
    ASSERT_EQ(Table(one), IcuLatin(*to_latin_, one)) << "U+" << std::hex << unsigned(c);
  }
  EXPECT_TRUE(Table(all) == IcuLatin(*to_latin_, all));
}

// Runs as names hold them, against ICU; and what the table must leave to ICU: readings that
// depend on a neighbour (重庆 is chóng, 重 alone zhòng), compatibility ideographs, iteration
// marks, letters of other scripts.
TEST_F(HanReadingsTest, NamesReadAsIcuAndTheRestIsLeftToIcu) {
  for (const std::u32string run : {U"王", U"王李张", U"毛泽东", U"李小龙", U"周恩来"}) {
    EXPECT_TRUE(Table(run) == IcuLatin(*to_latin_, run));
  }
  EXPECT_TRUE(Table(U"王李张") == U"w\u00E1ng l\u01D0 zh\u0101ng");
  for (const std::u32string run : {U"", U"重庆", U"重", U"\uF900", U"佐々木", U"王a", U"王 李"}) {
    EXPECT_TRUE(Table(run) == U"<none>");
  }
}

}  // namespace
}  // namespace zt::gedcom
