// The three number rules and the code form.
#include "platform/text.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// In "--1" the second sign counts as an ordinary character, so reading stops before any digit and
// gives 0.
TEST(WholeNumber, SkipsBlanksTakesOneSignStopsAtOtherCharacters) {
  struct {
    const char* text;
    int want;
  } cases[] = {{"1850", 1850},
               {" 1 8 5 0", 1850},
               {"-12", -12},
               {"+7", 7},
               {"850?", 850},
               {"?850", 0},
               {"", 0},
               {"  ", 0},
               {"--1", 0},
               {"12a34", 12},
               {"99999999999999999999", 2147483647}};
  // The quotes in the failure message make empty and all-blank inputs visible.
  for (auto& c : cases) EXPECT_EQ(WholeNumber(c.text), c.want) << '"' << c.text << '"';
}

// 2.5 and 3.5 go to 2 and 4, while 2.50001 is past the half and goes to 3.
TEST(DecimalAnswer, RoundsHalfToEven) {
  struct {
    const char* text;
    int want;
  } cases[] = {
      {"12", 12},      {"12abc", 12},  {"2.6", 3},   {"1.4", 1},  {"2.5", 2}, {"3.5", 4},
      {"0.5", 0},      {"-2.5", -2},   {"  7", 7},   {"ab", 0},   {"", 0},    {".5", 0},
      {"1.5", 2},      {"2.50001", 3}, {"1e2", 100}, {"&H10", 0}, {"inf", 0}, {"1e999", 2147483647},
      {"12345", 12345}};
  for (auto& c : cases) EXPECT_EQ(DecimalAnswer(c.text), c.want) << '"' << c.text << '"';
}

TEST(FormatNumber, LeadingBlankOrMinusAndOneTrailingBlank) {
  EXPECT_EQ(FormatNumber(12), " 12 ");
  EXPECT_EQ(FormatNumber(-3), "-3 ");
  EXPECT_EQ(FormatNumber(0), " 0 ");
}

TEST(Code, MostSignificantByteFirst) {
  // The explicit length 4 is needed: built from the literal alone, the string would end at its
  // first zero byte.
  EXPECT_EQ(EncodeCode(1), std::string("\0\0\0\1", 4));
  EXPECT_EQ(EncodeCode(256), std::string("\0\0\1\0", 4));
  EXPECT_EQ(EncodeCode(0), std::string(4, '\0'));
  for (int code : {0, 1, 255, 256, 65536, 2147483647, -1})
    EXPECT_EQ(DecodeCode(EncodeCode(code)), code);
  // Strings compare as unsigned bytes, so 00 00 00 FF sorts before 00 00 01 00; a negative code
  // would sort after both.
  EXPECT_LT(EncodeCode(255), EncodeCode(256));  // byte order is numeric order
}

}  // namespace
}  // namespace zt
