// Character sets: detection, each decoder, composition of combining marks, closest letters.
#include "gedcom/charset.h"

#include <gtest/gtest.h>

namespace zt::gedcom {
namespace {

TEST(Charset, SniffsMarksAndUtf16ZeroBytes) {
  EXPECT_EQ(SniffCharset("\xEF\xBB\xBF"
                         "0 HEAD")
                .charset,
            Charset::kUtf8);
  EXPECT_EQ(SniffCharset("\xEF\xBB\xBF"
                         "0 HEAD")
                .bom_length,
            3u);
  EXPECT_EQ(SniffCharset(std::string("\xFF\xFE"
                                     "0\0",
                                     4))
                .charset,
            Charset::kUtf16Le);
  EXPECT_EQ(SniffCharset(std::string("\xFE\xFF\0"
                                     "0",
                                     4))
                .charset,
            Charset::kUtf16Be);
  EXPECT_EQ(SniffCharset(std::string("0\0 \0", 4)).charset, Charset::kUtf16Le);
  EXPECT_EQ(SniffCharset(std::string("\0"
                                     "0\0 ",
                                     4))
                .charset,
            Charset::kUtf16Be);
  EXPECT_FALSE(SniffCharset("0 HEAD").known);
}

TEST(Charset, NamesOfTheCharLine) {
  struct Case {
    const char* name;
    bool known;
    Charset charset;
  } cases[] = {{"UTF-8", true, Charset::kUtf8},   {"utf-8", true, Charset::kUtf8},
               {"ANSEL", true, Charset::kAnsel},  {"ASCII", true, Charset::kAscii},
               {"ANSI", true, Charset::kAnsi},    {"IBM WINDOWS", true, Charset::kAnsi},
               {"IBMPC", true, Charset::kCp437},  {"UNICODE", true, Charset::kUtf16Le},
               {"KLINGON", false, Charset::kAnsi}};
  for (const auto& c : cases) {
    auto n = CharsetFromName(c.name);
    EXPECT_EQ(n.known, c.known) << c.name;
    EXPECT_EQ(n.charset, c.charset) << c.name;
  }
}

TEST(Charset, EachSetToCp437) {
  struct Case {
    Charset charset;
    std::string raw;
    std::string cp437;
    int replaced;
  } cases[] = {
      {Charset::kUtf8, "Jos\xC3\xA9 M\xC3\xBCller", "Jos\x82 M\x81ller", 0},
      // Decomposed UTF-8: e + combining acute.
      {Charset::kUtf8, "Jose\xCC\x81", "Jos\x82", 0},
      // l with stroke has no CP437 letter: plain l, counted.
      {Charset::kUtf8, "Wa\xC5\x82\xC4\x99sa", "Walesa", 2},
      // o with double acute reads best as o with umlaut.
      {Charset::kUtf8, "Erd\xC5\x91s", "Erd\x94s", 1},
      {Charset::kUtf8, "\xE2\x80\x9CQuote\xE2\x80\x9D", "\"Quote\"", 2},
      // A stray CP1252 byte in a UTF-8 file.
      {Charset::kUtf8, "Caf\xE9", "Caf\x82", 0},
      // ANSEL writes the mark before its letter: E2 acute, E8 umlaut, F0 cedilla.
      {Charset::kAnsel,
       "Jos\xE2"
       "e M\xE8"
       "uller Fran\xF0"
       "cois",
       "Jos\x82 M\x81ller Fran\x87ois", 0},
      {Charset::kAnsel, "\xB1\xE2o\xA5", "l\xA2\x92", 1},
      {Charset::kAnsel, "\xCF", "\xE1", 0},
      {Charset::kAnsi, "Jos\xE9 \x80", "Jos\x82 EUR", 1},
      {Charset::kAscii, "plain", "plain", 0},
      {Charset::kCp437, "Jos\x82", "Jos\x82", 0},
      // Tabs and line breaks become blanks; other control bytes go.
      {Charset::kUtf8,
       "a\tb\nc\x01"
       "d",
       "a b cd", 0},
  };
  for (const auto& c : cases) {
    Cp437Converter conv(c.charset);
    EXPECT_EQ(conv.Convert(c.raw), c.cp437) << CharsetName(c.charset) << " " << c.raw;
    EXPECT_EQ(conv.replaced(), c.replaced) << c.raw;
  }
}

TEST(Charset, InvalidBytesAreCounted) {
  Cp437Converter utf8(Charset::kUtf8);
  (void)utf8.Convert("\xC3");          // cut sequence
  (void)utf8.Convert("\xED\xA0\x80");  // a surrogate is not UTF-8
  EXPECT_EQ(utf8.invalid(), 4);
  Cp437Converter ascii(Charset::kAscii);
  EXPECT_EQ(ascii.Convert("Jos\xE9"), "Jos\x82");
  EXPECT_EQ(ascii.invalid(), 1);
  Cp437Converter ansel(Charset::kAnsel);
  EXPECT_EQ(ansel.Convert("a\x85"
                          "b"),
            "a?b");
  EXPECT_EQ(ansel.invalid(), 1);
}

TEST(Charset, Utf16StreamsAcrossChunks) {
  // "Zoë" and an emoji (a surrogate pair) split at every odd place.
  std::string le = std::string("Z\0o\0\xEB\0", 6) + std::string("\x3D\xD8\x00\xDE", 4);
  for (std::size_t cut = 0; cut <= le.size(); ++cut) {
    Utf16ToUtf8 conv(false);
    std::string out;
    conv.Feed(std::string_view(le).substr(0, cut), out);
    conv.Feed(std::string_view(le).substr(cut), out);
    conv.Finish(out);
    EXPECT_EQ(out, "Zo\xC3\xAB\xF0\x9F\x98\x80") << cut;
    EXPECT_EQ(conv.invalid(), 0);
  }
  Utf16ToUtf8 be(true);
  std::string out;
  be.Feed(std::string("\0A\xD8\x3D\0B", 6), out);  // a lone high surrogate
  be.Finish(out);
  EXPECT_EQ(out,
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(be.invalid(), 1);
}

TEST(Charset, ClosestLetters) {
  EXPECT_EQ(ClosestCp437(0x0142), "l");
  EXPECT_EQ(ClosestCp437(0x0153), "oe");
  EXPECT_EQ(ClosestCp437(0x00E9), "\x82");
  EXPECT_EQ(ClosestCp437(0x2022), "*");  // CP437's bullet glyph is a control byte
  EXPECT_EQ(ClosestCp437(0x4E2D), "");
  EXPECT_EQ(ComposePair('e', 0x0301), 0x00E9u);
  EXPECT_EQ(ComposePair('q', 0x0301), 0u);
}

}  // namespace
}  // namespace zt::gedcom
