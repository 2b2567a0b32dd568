// Fuzz target for the ESC/P interpreter: any byte stream interprets to pages whose dots lie
// where the lines put them, and each page draws without fault.
// Built with -DZT_FUZZ_REPLAY it is an ordinary program that replays seeds and given files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "preview/escp_interpreter.h"
#include "preview/png_writer.h"

namespace {

using zt::preview::Interpret;
using zt::preview::PaperSettings;
using zt::preview::Printout;

// Aborting makes a broken rule count as a crash for the fuzzer, and unlike assert it still works
// when NDEBUG is set.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "escp interpreter: %s\n", what);
    std::abort();
  }
}

void Run(std::string_view bytes) {
  PaperSettings paper;
  // A form feed is a single byte, so without a cap a short input could ask for a great many sheets
  // to draw.
  paper.max_pages = 50;
  // The first byte picks the printer kind.
  if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 1)) {
    // The byte is only looked at and stays in the stream, so input starting with ESC (0x1B, odd)
    // takes this branch, while one starting with a form feed (0x0C) keeps the default kind.
    paper.kind = zt::preview::PrinterKind::kTwentyFourPin;
  }
  const Printout out = Interpret(bytes, paper);
  Check(out.pages.size() <= static_cast<std::size_t>(paper.max_pages), "too many sheets");
  std::size_t dots = 0;
  for (const auto& page : out.pages) {
    // Starting at 1 skips pages with no dots or one. Strict order between neighbours puts the
    // whole list in order by y, then x, with no position twice.
    for (std::size_t i = 1; i < page.dots.size(); ++i) {
      const auto& a = page.dots[i - 1];
      const auto& b = page.dots[i];
      Check(a.y < b.y || (a.y == b.y && a.x < b.x), "dots not sorted or doubled");
    }
    for (const auto& d : page.dots) Check(d.x >= 0 && d.y >= 0 && d.size > 0, "dot off the sheet");
    dots += page.dots.size();
    (void)zt::preview::RenderPage(page, paper, 10);
  }
  std::size_t bits = 0;
  for (const auto& line : out.lines) {
    Check(line.columns.size() <= static_cast<std::size_t>(line.declared_columns), "extra columns");
    Check(line.cut_short == (line.columns.size() < static_cast<std::size_t>(line.declared_columns)),
          "a short line not marked");
    // A line without columns put down no dots, so its page number is not checked.
    Check(line.columns.empty() ||
              (line.page >= 0 && static_cast<std::size_t>(line.page) < out.pages.size()),
          "a line on no sheet");
    for (auto c : line.columns) bits += static_cast<std::size_t>(__builtin_popcount(c));
  }
  // Not an equality, because a position struck twice is held once in the page's dots but counts
  // twice in bits.
  Check(dots <= bits, "more dots than the lines sent");
  // Fails if the interpreter repeats or invents column data: 3 input bytes can carry at most 24
  // dots.
  Check(bits <= 8 * bytes.size(), "more dots than bits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside a seed, and the split literals stop a hex escape from
  // swallowing a following digit or letter such as 3 or B.
  const std::vector<std::string> seeds = {
      "",
      "\x1b",
      "\x1b@\x1b"
      "3\x18\x1bL\x03\x00\xff\x81\x18\r\n\x1b"
      "2\r\f"s,
      "\x1b*\x27\x02\x00\x01\x02\x03\x04\x05\x06\x1b*\x21\xff\xff\x01"s,
      "\x1bK\xff\xff\x1bZ\x00\x01"s,
      "\x1b(G\x01\x00\x01\x1b^\x00\x01\x00\xaa\x1b*\x63\x01\x00"s,
      "\x1b"
      "B\x01\x02\x03\x00\x1b"
      "C\x00\x05\x1bJ\xff\x1b"
      "A\x00\n\n\t\b\x7f"s,
      std::string(200, '\f') + "x",
      std::string(3000, '\n') + "\x1bL\x01\x00\x80",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "escp interpreter",
                          [](std::string_view s) { Run(s); });
}
#endif
