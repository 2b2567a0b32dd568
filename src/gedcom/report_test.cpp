// Report lines quote the file and the stored texts in UTF-8: "?" only where there is no letter.
#include "gedcom/report.h"

#include <gtest/gtest.h>

namespace zt::gedcom {
namespace {

TEST(Report, QuotesShowLettersAndMarkOnlyWhatIsNone) {
  struct Case {
    std::string_view raw;
    std::size_t width;
    const char* quoted;
  } file_cases[] = {
      {"plain text", 40, "plain text"},
      {"M\xC3\xBCller \xD0\x98\xD0\xB2", 40, "M\xC3\xBCller \xD0\x98\xD0\xB2"},  // UTF-8 letters
      {"M\xFCller", 40, "M?ller"},                                               // not UTF-8
      {"a\tb\x01", 40, "a?b?"},                                                  // control bytes
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},  // cut at characters
      {"\xE0\x80\xAF", 40, "???"},                             // an overlong form is no letter
  };
  for (const auto& c : file_cases) EXPECT_EQ(Quote(c.raw, c.width), c.quoted) << c.raw;
  EXPECT_EQ(QuoteCp437("M\x81ller \xE0\xE1", 40), "M\xC3\xBCller \xCE\xB1\xC3\x9F");
  EXPECT_EQ(QuoteCp437("abcdef", 3), "abc...");
}

}  // namespace
}  // namespace zt::gedcom
