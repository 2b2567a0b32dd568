// The private folder of one batch chart.
#include "render/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_files.h"
#include "render/chart_session.h"

namespace zt::render {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "zt-chart-XXXXXX").string();
  if (ec) throw ChartFailure("cannot make a temporary folder: " + ec.message(), 1);
  const platform::TerminationSignalsHeld held;  // registered before a signal can see it
  // mkdtemp overwrites the X's in place, so from here pattern holds the real folder name that
  // path_ and the signal removal take.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw ChartFailure("cannot make a temporary folder in " +
                           fs::path(pattern).parent_path().string() + ": " + std::strerror(errno),
                       1);
  }
  path_ = pattern;
  on_signal_ =
      std::make_unique<platform::RemovedOnSignal>(pattern, platform::SignalRemoval::kFolder);
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing, and the result is ignored.
  // on_signal_ is destroyed only after this body, so the registration still stands during the
  // removal.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

bool TempFolder::CopyIn(const std::string& source, std::string_view name, std::string& why) const {
  platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) {
    why = std::strerror(errno);
    return false;
  }
  const std::string copy = (path_ / name).string();
  // O_EXCL makes a second copy under the same name fail instead of overwriting the first.
  platform::UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.valid()) {
    why = "cannot write its copy " + copy + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    // A pipe has no size to ask beforehand, so the bytes are counted as they come, before each
    // write: exactly 16777216 pass, one more fails. A partial copy stays until the folder goes.
    if (total > kCopyLimit) {
      why = "it is larger than " + std::to_string(kCopyLimit >> 20) + " MiB";
      return false;
    }
    if (!platform::WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)))) {
      why = "cannot write its copy " + copy + ": " + std::strerror(errno);
      return false;
    }
  }
  // Some file systems report a failed write only at close, so success waits for it.
  if (!out.Close()) {
    why = "cannot write its copy " + copy + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zt::render
