// Report lines quote the file and the stored texts in UTF-8: "?" only where there is no letter;
// lines moved from one report into another are kept and counted as if made there.
#include "gedcom/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

// Lines made in a report of their own and then moved are what making them in place keeps
// and counts, whether the target is empty, part full or full, and however many are moved.
TEST(Report, LinesMovedInAreThoseMadeInPlace) {
  for (int before : {0, 2, 3, 5}) {
    for (int moved : {0, 1, 3, 7}) {
      Report direct(3), target(3), made(3);
      for (int i = 0; i < before; ++i) {
        direct.Skipped(i, "before");
        target.Skipped(i, "before");
      }
      for (int i = 0; i < moved; ++i) {
        for (Report* r : {&direct, &made}) {
          if (i % 2)
            r->Skipped(100 + i, "moved " + std::to_string(i));
          else
            r->Repaired(100 + i, "moved " + std::to_string(i));
        }
      }
      made.MoveInto(target);
      std::ostringstream a, b;
      direct.Print(a);
      target.Print(b);
      EXPECT_EQ(b.str(), a.str()) << before << " then " << moved;
      EXPECT_EQ(target.skipped(), direct.skipped());
      EXPECT_EQ(target.repaired(), direct.repaired());
      EXPECT_EQ(made.total(), 0);
      EXPECT_TRUE(made.lines().empty());
    }
  }
}

}  // namespace
}  // namespace zt::gedcom
