// Fuzz target for the DOS file specification as the DOS layer resolves it against host
// folders: any bytes as a path. A path that resolves to a file names a host path inside the
// folder of the drive it lies on (".." never climbs out), with no NUL byte, in valid UTF-8;
// the same path resolves the same way twice; only the bare device names are devices. Built
// with -DZT_FUZZ_REPLAY it replays seeds and files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_dos.h"
#include "platform/testing/test_platform.h"
#include "platform/utf8.h"

namespace {

using namespace zt;
using Resolved = platform::PosixDos::Resolved;

void Check(bool ok, const char* what, std::string_view path) {
  if (!ok) {
    std::fprintf(stderr, "dos path: %s (%zu bytes)\n", what, path.size());
    std::abort();
  }
}

bool Inside(const std::string& host, const std::string& root) {
  return host == root || host.rfind(root + "/", 0) == 0;
}

// Two drives over two folders of one temporary folder, the current folder on C:, and a few
// entries whose case differs from any path that names them.
struct Drives {
  platform::TestPlatform machine;
  std::string c, d;
  platform::PosixDos dos;

  Drives()
      : c((machine.dir() / "c").string()),
        d((machine.dir() / "d").string()),
        dos({.current_dir = c + "/Work", .drives = {{'C', c}, {'D', d}}}, machine.screen,
            machine.printers) {
    std::filesystem::create_directories(c + "/Work/Sub");
    std::filesystem::create_directories(d + "/Data");
    machine.WriteFile("c/Work/ZTPERSON.DT5", "x");
    machine.WriteFile("d/Data/Names.txt", "x");
  }
};

void Run(std::string_view path) {
  static const Drives drives;  // made once: the folders only ever read
  const Resolved first = drives.dos.Resolve(path);
  const Resolved again = drives.dos.Resolve(path);
  Check(first.kind == again.kind && first.error == again.error && first.host == again.host,
        "one path resolved two ways", path);
  if (first.kind != Resolved::Kind::kFile) {
    // A device is a bare name: no folder, no drive.
    Check(path.find_first_of("\\/") == std::string_view::npos, "a device inside a folder", path);
    return;
  }
  if (first.error != 0) return;
  Check(first.host.find('\0') == std::string::npos, "a NUL byte in a host path", path);
  Check(zt::IsUtf8(first.host), "a host path that is not UTF-8", path);
  Check(Inside(first.host, drives.c) || Inside(first.host, drives.d),
        "a host path outside every drive", path);
  // A path on D: stays on D:, and one on C: or with no drive stays on C:.
  const bool on_d = path.size() >= 2 && (path[0] == 'D' || path[0] == 'd') && path[1] == ':';
  Check(Inside(first.host, on_d ? drives.d : drives.c), "a path left its drive", path);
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
      "ZTPERSON.DT5",
      "ztperson.dt5",
      "C:\\WORK\\SUB\\..\\..\\..\\..\\ETC\\PASSWD",
      "D:..\\..\\..\\x",
      "\\..\\..\\DATA",
      "D:/data/names.TXT",
      "LPT1",
      "lpt2:",
      "SUB\\LPT1",
      "Z:\\NOWHERE",
      std::string("A\0B", 3),
      "caf\x82\\\x8e.TXT",
      std::string(300, '\\') + "X",
  };
  return zt::fuzz::Replay(argc, argv, seeds, "dos path", [](std::string_view s) { Run(s); });
}
#endif
