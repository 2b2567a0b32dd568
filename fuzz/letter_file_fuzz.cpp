// Fuzz target for the sideways letter file: any bytes as SIDEWAYS.DTA. A file shorter than
// the shortest letter file is refused; any other is taken as its first 1628 bytes, the bytes
// a shorter one lacks left 0, so no glyph takes a stray dot; every chart character has a glyph
// within the table. Built with -DZT_FUZZ_REPLAY it replays seeds and files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chart/output/letter_file.h"
#include "platform/testing/test_platform.h"

namespace {

using namespace zt;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "letter file: %s\n", what);
    std::abort();
  }
}

void Run(std::string_view bytes) {
  platform::TestPlatform machine;
  machine.WriteFile(std::string(kLetterFile), bytes);
  chart::LetterFile letters(
      {machine.screen, machine.keyboard, machine.clock, machine.platform().dos}, "");
  const bool loaded = letters.Load();
  Check(loaded == (bytes.size() >= static_cast<std::size_t>(chart::kShortestLetterFile)),
        "a short file taken, or a long enough one refused");
  if (!loaded) return;
  for (int g = 0; g < chart::kGlyphCount; ++g) {
    for (int j = 1; j <= chart::kGlyphBytes; ++j) {
      const auto at = static_cast<std::size_t>(chart::kGlyphBytes * g + j - 1);
      const auto want = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
      Check(letters.Byte(g, j) == want, "a dot column not as the file has it");
    }
  }
  for (int c = 0; c < 256; ++c) {
    const int g = chart::GlyphOf(static_cast<unsigned char>(c));
    Check(g >= 0 && g < chart::kGlyphCount, "a character without a glyph of the table");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  const std::vector<std::string> seeds = {
      "",
      std::string(1599, '\x81'),
      std::string(1600, '\x81'),
      std::string(1628, '\xff'),
      std::string(4000, '\x10'),
  };
  return zt::fuzz::Replay(argc, argv, seeds, "letter file", [](std::string_view s) { Run(s); });
}
#endif
