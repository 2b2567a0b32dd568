// Fuzz target for the terminal input decoder: any bytes, cut into any pieces, decode to the
// same well-formed keys and mouse reports, and nothing stays held after the pause.
// Built with -DZT_FUZZ_REPLAY it is an ordinary program that replays seeds and given files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using zt::platform::Key;
using zt::platform::terminal::InputEvent;
using zt::platform::terminal::KeyDecoder;
using zt::platform::terminal::MouseReport;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
  }
}

void CheckEvents(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (const Key* k = std::get_if<Key>(&e)) {
      Check(k->code != 0 || k->scan != 0, "a key with neither code nor scan code");
    } else {
      const MouseReport& m = std::get<MouseReport>(e);
      Check(m.col >= 1 && m.col <= 9999 && m.row >= 1 && m.row <= 9999, "mouse cell out of range");
      Check(m.button >= -1 && m.button <= 3, "mouse button out of range");
    }
  }
}

void Run(std::string_view bytes) {
  // The first byte picks how the rest is cut into reads.
  unsigned step = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 7 + 1;
  KeyDecoder whole, pieces;
  std::vector<InputEvent> whole_events, piece_events;
  whole.Feed(bytes, whole_events);
  for (std::size_t i = 0; i < bytes.size(); i += step) {
    pieces.Feed(bytes.substr(i, step), piece_events);
    Check(pieces.PendingSize() <= 64, "held too many bytes");
  }
  Check(whole_events == piece_events, "the cut into reads changed the keys");
  whole.Timeout(whole_events);
  Check(!whole.Pending(), "bytes held after the pause");
  CheckEvents(whole_events);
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
      "\x1b",
      "\x1b[1;5R\x1b[12;3~\x1b\x1b[21~\x1b[Z\x1bOP\x1b[[A",
      "\x1b[<0;10;5M\x1b[<35;300;200m\x1b[M\x20\x2a\x25\x1b[32;7;8M",
      "\xc3\xa9\xe2\x94\x80\xf0\x9f\x98\x80\xed\xa0\x80\xc0\xaf",
      "\x1b[" + std::string(300, '9') + "~\x1b[<" + std::string(100, ';') + "M",
      "\x1b[M\x1b[M\x1b[M",
      "\x1bO5\x1bO\x1b\x1b\x1b[",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "key decoder", [](std::string_view s) { Run(s); });
}
#endif
