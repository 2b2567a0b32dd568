// Fuzz target for the Alt-key macro file: any bytes as ALTKEYS.DT5. Every macro text comes
// back 78 bytes wide; a file too short for the 38 records is rebuilt with empty macros, and
// a whole one is read as it stands and left byte for byte as it was. Built with
// -DZT_FUZZ_REPLAY it replays seeds and files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/test_platform.h"
#include "toolkit/alt_keys.h"

namespace {

using namespace zt;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "macro file: %s\n", what);
    std::abort();
  }
}

void Run(std::string_view bytes) {
  platform::TestPlatform machine;
  machine.WriteFile(kAltKeysFile, bytes);
  AltKeys keys(machine.platform().dos, machine.screen, machine.keyboard);
  keys.LoadAltKeys();
  constexpr std::size_t kWhole = std::size_t{kAltKeyCount} * kAltKeyRecordLength;
  const std::string after = machine.ReadFile(kAltKeysFile);
  for (const std::string& text : keys.AltKeyText) {
    Check(text.size() == static_cast<std::size_t>(kAltKeyTextLength), "a macro of another width");
  }
  if (bytes.size() < kWhole) {
    Check(after.size() == kWhole, "a short file was not rebuilt whole");
    for (const std::string& text : keys.AltKeyText) {
      // An empty macro is its end mark alone.
      Check(text[0] == '<' && text.find_first_not_of(' ', 1) == std::string::npos,
            "a rebuilt file's macro not empty");
    }
    return;
  }
  Check(after == bytes, "a whole file changed by reading it");
  for (int r = 0; r < kAltKeyCount; ++r) {
    const std::string_view field =
        bytes.substr(std::size_t(r) * kAltKeyRecordLength, kAltKeyTextLength);
    Check(keys.AltKeyText[static_cast<std::size_t>(r)] == field, "a macro not as the file has it");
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
  std::string whole;
  for (int r = 0; r < zt::kAltKeyCount; ++r) {
    std::string text = "Macro " + std::to_string(r) + "<";
    text.resize(zt::kAltKeyTextLength, ' ');
    whole += text + "*\r\n";
  }
  const std::vector<std::string> seeds = {
      "",
      whole.substr(0, whole.size() - 1),
      whole,
      whole + "trailing",
      std::string(3078, '\0'),
      std::string(3078, '\xff'),
  };
  return zt::fuzz::Replay(argc, argv, seeds, "macro file", [](std::string_view s) { Run(s); });
}
#endif
