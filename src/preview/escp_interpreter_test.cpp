// The ESC/P interpreter: positions, densities and line spacings checked as dots on the sheet.
#include "preview/escp_interpreter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

namespace zt::preview {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(EscpInterpreter, EightDotDensitiesPlaceColumnsAndPins) {
  struct Case {
    char code;
    int units;  // 1/720 inch per column
  } cases[] = {{'K', 12}, {'L', 6}, {'Y', 6}, {'Z', 3}};
  for (const Case& c : cases) {
    // Two columns: top pin only, then bottom pin only; then a third one after a gap of text.
    const Printout out = Interpret(Bytes({27, c.code, 2, 0, 0x80, 0x01}) + "A");
    ASSERT_EQ(out.pages.size(), 1u);
    const Page& page = out.pages[0];
    EXPECT_TRUE(page.HasDot(0, 0)) << c.code;
    EXPECT_TRUE(page.HasDot(c.units, 7 * 15)) << c.code;  // 9-pin: pins 1/72 inch apart
    EXPECT_EQ(page.dots.size(), 2u);
    ASSERT_EQ(page.text.size(), 1u);
    EXPECT_EQ(page.text[0].x, 2 * c.units);  // text goes on after the graphics
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0].columns, (std::vector<std::uint32_t>{0x80, 0x01}));
    EXPECT_EQ(out.lines[0].dpi, 720 / c.units);
  }
}

TEST(EscpInterpreter, BitImageStarModes) {
  struct Case {
    int m, pins, units, bytes_per_column;
  } cases[] = {{0, 8, 12, 1},  {1, 8, 6, 1},   {2, 8, 6, 1},   {3, 8, 3, 1},
               {4, 8, 9, 1},   {5, 8, 10, 1},  {6, 8, 8, 1},   {32, 24, 12, 3},
               {33, 24, 6, 3}, {38, 24, 8, 3}, {39, 24, 4, 3}, {40, 24, 2, 3}};
  for (const Case& c : cases) {
    std::string s = Bytes({27, '*', c.m, 2, 0});
    // Column 1 top pin, column 2 bottom pin.
    if (c.bytes_per_column == 1) {
      s += Bytes({0x80, 0x01});
    } else {
      s += Bytes({0x80, 0, 0, 0, 0, 0x01});
    }
    const Printout out = Interpret(s, PaperSettings{.kind = PrinterKind::kTwentyFourPin});
    ASSERT_EQ(out.pages.size(), 1u) << c.m;
    const int pitch = c.pins == 24 ? 6 : 18;  // 1/180 or 1/60 inch on a 24-pin printer
    EXPECT_TRUE(out.pages[0].HasDot(0, 0)) << c.m;
    EXPECT_TRUE(out.pages[0].HasDot(c.units, (c.pins - 1) * pitch)) << c.m;
    EXPECT_EQ(out.pages[0].dots.size(), 2u) << c.m;
    EXPECT_EQ(out.lines[0].pins, c.pins);
    EXPECT_FALSE(out.cut_short);
  }
}

TEST(EscpInterpreter, LineSpacingsAndFeeds) {
  struct Case {
    std::string setup;
    PrinterKind kind;
    int advance;  // 1/1080 inch per line feed
  } cases[] = {
      {"", PrinterKind::kNinePin, 180},                          // 1/6 inch after power-on
      {Bytes({27, '3', 24}), PrinterKind::kNinePin, 120},        // 24/216
      {Bytes({27, '3', 24}), PrinterKind::kTwentyFourPin, 144},  // 24/180
      {Bytes({27, '3', 1, 27, '2'}), PrinterKind::kNinePin, 180},
      {Bytes({27, 'A', 12}), PrinterKind::kNinePin, 180},        // 12/72
      {Bytes({27, 'A', 10}), PrinterKind::kTwentyFourPin, 180},  // 10/60
      {Bytes({27, '0'}), PrinterKind::kNinePin, 135},
      {Bytes({27, '1'}), PrinterKind::kNinePin, 105},
      {Bytes({27, '3', 7, 27, '@'}), PrinterKind::kNinePin, 180},  // reset
  };
  for (const Case& c : cases) {
    const Printout out =
        Interpret(c.setup + "ab\r\n" + Bytes({27, 'K', 1, 0, 0x80}), PaperSettings{.kind = c.kind});
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_TRUE(out.pages[0].HasDot(0, c.advance)) << c.advance;
    EXPECT_EQ(out.pages[0].text[1].x, 72);  // 10 characters per inch
  }
}

TEST(EscpInterpreter, SheetsFromFormFeedsAndLongFeeds) {
  const std::string dot = Bytes({27, 'K', 1, 0, 0x80});
  // A form feed starts a sheet; one at the very end adds none.
  Printout out = Interpret(dot + "\f" + dot + "\f");
  ASSERT_EQ(out.pages.size(), 2u);
  EXPECT_TRUE(out.pages[1].HasDot(0, 0));
  // An empty sheet between two is kept: it came out of the printer.
  EXPECT_EQ(Interpret(dot + "\f\f" + dot).pages.size(), 3u);
  EXPECT_TRUE(Interpret("\f\f\r\n").pages.empty());
  // 67 lines of 1/6 inch run past an 11-inch sheet: the 67th is 1/6 inch down the second.
  std::string s;
  for (int i = 0; i < 67; ++i) s += "\n";
  out = Interpret(s + dot);
  ASSERT_EQ(out.pages.size(), 2u);
  EXPECT_TRUE(out.pages[1].HasDot(0, 180));
  EXPECT_EQ(out.lines[0].page, 1);
  // Feeding sheets without end stops at the limit.
  out = Interpret(std::string(50, '\f') + dot, PaperSettings{.max_pages = 10});
  EXPECT_TRUE(out.page_limit);
  EXPECT_TRUE(out.pages.empty());
}

TEST(EscpInterpreter, StreamsCutShortAndUnknownCodes) {
  // Cut inside the data: the whole columns that came are drawn.
  Printout out = Interpret(Bytes({27, 'L', 3, 0, 0xff, 0x01}));
  EXPECT_TRUE(out.cut_short);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0].columns.size(), 2u);
  EXPECT_TRUE(out.lines[0].cut_short);
  out = Interpret(Bytes({27, '*', 39, 2, 0, 1, 2, 3, 4}));  // a column and a third of one
  EXPECT_EQ(out.lines[0].columns, (std::vector<std::uint32_t>{0x010203}));
  for (const std::string& s : {Bytes({27}), Bytes({27, 'K'}), Bytes({27, 'K', 5}),
                               Bytes({27, '*', 1}), Bytes({27, '3'}), Bytes({27, '(', 'x', 9})}) {
    EXPECT_TRUE(Interpret("A" + s).cut_short) << s.size();
  }
  // Unknown codes and the parameters of known ones are passed over; the text after survives.
  out = Interpret(Bytes(
      {27, 'y', 'B', 27, '!', 'C', 27, '*', 7, 2, 0, 'D', 'E', 27, '(', 'G', 1, 0, 'F', 'H'}));
  ASSERT_EQ(out.pages.size(), 1u);
  std::string text;
  for (const TextMark& t : out.pages[0].text) text += static_cast<char>(t.byte);
  EXPECT_EQ(text, "BH");
  EXPECT_EQ(out.unknown_commands, 2);
  EXPECT_FALSE(out.cut_short);
}

TEST(EscpInterpreter, DoubleStrikeLeavesEachDotOnce) {
  const std::string line = Bytes({27, 'L', 2, 0, 0xaa, 0x55});
  const Printout out = Interpret(line + "\r" + line);
  ASSERT_EQ(out.lines.size(), 2u);
  EXPECT_EQ(out.lines[1].x, 0);
  EXPECT_EQ(out.lines[0].y, out.lines[1].y);
  EXPECT_EQ(out.pages[0].dots.size(), 8u);
}

TEST(EscpInterpreter, SheetsHandedOverOneByOneAreTheSheetsOfTheWholeResult) {
  const std::string dot = Bytes({27, 'K', 2, 0, 0x80, 0x01});
  const std::string streams[] = {
      "",
      dot,
      dot + "\f",                    // a form feed at the end adds no sheet
      dot + "\f\f" + dot + "AB",     // an empty sheet between two is kept
      std::string(70, '\n') + dot,   // a feed past the sheet's end
      "\f\f\r\n",                    // nothing on any sheet
      dot + "\r" + dot + "\fX\f\f",  // overstrikes merged; trailing sheets dropped
  };
  for (const std::string& s : streams) {
    const Printout whole = Interpret(s);
    std::vector<Page> handed;
    const Printout streamed =
        Interpret(s, PaperSettings{}, [&](Page&& page) { handed.push_back(std::move(page)); });
    EXPECT_TRUE(streamed.pages.empty());
    ASSERT_EQ(handed.size(), whole.pages.size()) << s.size();
    for (std::size_t p = 0; p < handed.size(); ++p) {
      EXPECT_EQ(handed[p].dots, whole.pages[p].dots) << s.size() << " sheet " << p;
      EXPECT_EQ(handed[p].text.size(), whole.pages[p].text.size()) << s.size() << " sheet " << p;
    }
    EXPECT_EQ(streamed.final_y, whole.final_y);
  }
}

TEST(EscpInterpreter, OverstrikesAreMergedAndACrowdedSheetIsCutAtItsLimit) {
  // The same 8 places struck 1000 times stay 8 dots, even past the point of merging.
  const std::string line = Bytes({27, 'L', 2, 0, 0xaa, 0x55});
  std::string overstruck;
  for (int i = 0; i < 1000; ++i) overstruck += line + "\r";
  Printout out = Interpret(overstruck, PaperSettings{.max_dots_per_page = 64});
  EXPECT_EQ(out.pages[0].dots.size(), 8u);
  EXPECT_EQ(out.crowded_pages, 0);

  // Distinct places beyond the limit: the sheet keeps fewer than the limit and says so; the
  // next sheet starts afresh. Text has a limit of its own.
  std::string crowded = Bytes({27, 'L', 200, 0}) + std::string(200, '\xff') + "\f" + line;
  out = Interpret(crowded, PaperSettings{.max_dots_per_page = 400});
  EXPECT_LE(out.pages[0].dots.size(), 400u);
  EXPECT_GT(out.pages[0].dots.size(), 200u);
  EXPECT_EQ(out.pages[1].dots.size(), 8u);
  EXPECT_EQ(out.crowded_pages, 1);
  out = Interpret(std::string(50, 'x') + "\f" + std::string(50, 'y'),
                  PaperSettings{.max_text_per_page = 20});
  EXPECT_EQ(out.pages[0].text.size(), 20u);
  EXPECT_EQ(out.pages[1].text.size(), 20u);
  EXPECT_EQ(out.crowded_pages, 2);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZT_NO_ADDRESS_LIMIT 1  // the sanitizers reserve far more address space than any cap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZT_NO_ADDRESS_LIMIT 1
#endif
#endif

TEST(EscpInterpreter, AHostileStreamRunsUnderAMemoryCap) {
#ifdef ZT_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "no address-space cap under a sanitizer";
#else
  // 200 bit-image lines of 65535 columns, all pins, each on its own line: 13 MB that once
  // asked for gigabytes. Sheet by sheet it must fit in 1 GB of address space.
  std::string line = Bytes({27, 'K', 0xff, 0xff}) + std::string(65535, '\xff') + "\n";
  std::string hostile;
  for (int i = 0; i < 200; ++i) hostile += line;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit cap{1L << 30, 1L << 30};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    try {
      int sheets = 0;
      const Printout out = Interpret(hostile, PaperSettings{}, [&](Page&&) { ++sheets; });
      _exit(sheets == 4 && out.crowded_pages > 0 ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong sheets, 2: out of memory, 3: no cap";
#endif
}

}  // namespace
}  // namespace zt::preview
