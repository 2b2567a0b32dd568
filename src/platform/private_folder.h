// A folder of the process's own under the temporary folder, for the files a program keeps
// while it runs but may not, or must not, keep in the folder it works on (a working folder the
// user may only read, a chart that only reads its working folder).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/batch_platform.h"
#include "platform/posix_dos.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/signal_cleanup.h"

namespace zt::platform {

// Made by mkdtemp (mode 0700: no other user reaches what is in it) as $TMPDIR/PREFIXxxxxxx, and
// removed with everything in it when the object goes, and by a fatal signal while it lives.
class PrivateFolder {
 public:
  // Null, with the reason in error, when the folder cannot be made.
  static std::unique_ptr<PrivateFolder> Make(std::string_view prefix, std::string& error);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }
  // Its files by DOS name; drive C: is the folder itself, so no name reaches outside it. The
  // devices are nobody's: SCRN: is a screen nobody sees, the printer ports refuse every job.
  Dos& dos() { return dos_; }

  // Copies the host file source into the folder as name, read as a stream, so that a pipe
  // (--events <(...)) does as well as a file. False, with the reason, when it cannot be read
  // or is larger than kCopyLimit.
  [[nodiscard]] bool CopyIn(const std::string& source, std::string_view name, std::string& why);
  static constexpr std::size_t kCopyLimit = 16u << 20;

 private:
  explicit PrivateFolder(std::string path);

  std::string path_;
  RemovedOnSignal on_signal_;
  Screen screen_;
  NoPrinters printers_;
  PosixDos dos_;
};

}  // namespace zt::platform
