// The DOS layer on POSIX files: DOS paths resolved against host folders without regard to
// case, drive letters through a fixed mapping, and the devices SCRN:, NUL:, LPT1: and LPT2:.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace zt::platform {

// How a DOS path reaches the host:
// - "\" and "/" both separate components; "." is skipped, ".." goes up but never above the
//   root of the drive the path lies on.
// - Each component is matched against the entries of its host folder, the exact name first,
//   then without regard to ASCII case; a component that matches nothing keeps the name as
//   given (a new file is created so). CP437 bytes above 127 become UTF-8 in host names.
// - "X:..." uses the folder that drive X maps to; a letter with no mapping is a drive that is
//   not ready. "X:NAME" (no separator after the colon) lies in the current folder when that
//   folder is on drive X, else in the drive's root folder.
// - A path with no drive letter is relative to the current folder; "\NAME" is relative to the
//   root of the drive holding the current folder (the host root when no drive holds it).
// - Only the bare names SCRN, NUL, LPT1 and LPT2 (any case, colon optional) are devices.
class PosixDos final : public Dos {
 public:
  struct Config {
    std::string current_dir;             // host folder of relative DOS paths
    std::map<char, std::string> drives;  // drive letter (upper case) -> host folder
    int reader_wait_ms = 10000;          // how long an output named pipe may lack its reader
  };

  PosixDos(Config config, Screen& screen, Printers& printers);

  [[nodiscard]] int FindFirst(std::string_view dos_path) override;
  [[nodiscard]] std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode,
                                              int& error) override;
  [[nodiscard]] int Delete(std::string_view dos_path) override;
  std::string HostPath(std::string_view dos_path) override;

  const Config& config() const { return config_; }
  // What the last finished printer job said about where it went (empty before the first).
  std::string LastPrinterNote() const override { return *printer_note_; }

  // What the resolution of a DOS path found.
  struct Resolved {
    enum class Kind { kFile, kScreen, kNull, kPrinter1, kPrinter2 };
    Kind kind = Kind::kFile;
    int error = 0;                // 64 bad name, 71 drive not ready, 76 missing folder, ...
    std::string host;             // the host path (when error is 0)
    bool exists = false;          // the last component names an existing entry
    bool unmapped_drive = false;  // the drive letter has no host folder
  };
  Resolved Resolve(std::string_view dos_path) const;

 private:
  Config config_;
  Screen& screen_;
  Printers& printers_;
  std::shared_ptr<std::string> printer_note_;  // shared with the open printer ports
};

// Drive C: is the root of the host's file system, so "C:\HOME\ANN\ZT" names /home/ann/zt;
// the letters D: to Z: are the folders /mnt/d to /mnt/z where they exist. A: and B: (and any
// other letter) are drives that are not ready.
std::map<char, std::string> HostDriveMap();

// The DOS error number of a host errno value.
int DosErrorOf(int errno_value);

}  // namespace zt::platform
