// Fuzz target for the options file: any bytes as ZTOPTION.DT5. A file of any other size than
// the options file's is refused; one of that size is read whole, every number option is a
// 16-bit value, the line end is one of the four, the texts keep their fields' widths, and the
// colour table and the data folder built from them are well-formed. Built with
// -DZT_FUZZ_REPLAY it replays seeds and files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fileutil/word_table.h"
#include "platform/testing/test_platform.h"
#include "toolkit/options.h"
#include "toolkit/working_folder.h"

namespace {

using namespace zt;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "options file: %s\n", what);
    std::abort();
  }
}

bool Short(int v) {
  return v >= -32768 && v <= 32767;
}

void Run(std::string_view bytes) {
  platform::TestPlatform machine;
  machine.WriteFile("ZTOPTION.DT5", bytes);
  WordTable words{std::vector<std::string>(70, "word")};
  Options options;
  const bool read = ReadOptionsFile(machine.platform().dos, words, options);
  Check(read == (bytes.size() == static_cast<std::size_t>(kOptionsFileSize)),
        "a file of the wrong size was read, or one of the right size refused");
  if (!read) return;
  for (int v : {options.HighlightColour, options.BackColour, options.TextColour,
                options.SidewaysLineSpacing, options.LineEndChoice, options.LifeLineChar,
                options.BirthMarkChar, options.PrinterPort, options.DefaultOutput,
                options.RequireEnter, options.ExactNameFirst, options.EscapeQuits,
                options.HelpKeyF10, options.ReferenceRightAligned}) {
    Check(Short(v), "an option beyond 16 bits");
  }
  for (const auto* sequence : {&options.PrinterSequence1, &options.PrinterSequence2,
                               &options.PrinterSequence3, &options.PrinterSequence4}) {
    for (int v : *sequence) Check(Short(v), "a printer code beyond 16 bits");
  }
  Check(options.LineEnd == "\r\n" || options.LineEnd == "\n\r" || options.LineEnd == "\r" ||
            options.LineEnd == "\n",
        "a line end of none of the four kinds");
  Check(options.SecondDateLabel.size() <= 9, "the second date's label beyond its width");
  Check(options.DataPathSetting.size() <= 42, "the data folder beyond its field");
  const ColourSlots slots = BuildColourTable(options);
  Check(slots.size() == 20, "a colour table of another size");
  const std::string path = CompleteDataPath(options.DataPathSetting);
  Check(path.empty() || path.back() == ':' || path.back() == '\\',
        "a data folder that does not end as a folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

#ifdef ZT_FUZZ_REPLAY
#include "replay.h"

int main(int argc, char** argv) {
  const auto size = static_cast<std::size_t>(zt::kOptionsFileSize);
  std::string blanks(size, ' ');
  std::string numbers = blanks;
  for (std::size_t at = 0; at + 3 <= 600; at += 5) numbers.replace(at, 3, at % 2 ? "-99" : "999");
  std::string path = blanks;
  path.replace(size - 400, 42, "c:\\family\\tree   " + std::string(25, ' '));
  const std::vector<std::string> seeds = {
      "",
      std::string(size - 1, ' '),
      blanks,
      numbers,
      path,
      std::string(size, '\xff'),
      std::string(size, '\0'),
      blanks + " ",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "options file", [](std::string_view s) { Run(s); });
}
#endif
