// The private folder of a run.
#include "platform/private_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/host_files.h"

namespace zt::platform {

namespace fs = std::filesystem;

// Makes a uniquely named temporary folder, opens its files by DOS name and deletes it when the
// object goes. Make creates the folder and passes its path to the private constructor, which
// registers it for removal on a signal; CopyIn then brings host files in. Failures come back as
// null or false with a reason.
std::unique_ptr<PrivateFolder> PrivateFolder::Make(std::string_view prefix, std::string& error) {
  const TerminationSignalsHeld held;  // registered before a signal can find it left
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    error = "there is no temporary folder: " + ec.message();
    return nullptr;
  }
  std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder in " + temp.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<PrivateFolder>(new PrivateFolder(std::move(pattern)));
}

// Members are built in declaration order: path_ must come first, and dos_ last, since it uses the
// screen and printers.
PrivateFolder::PrivateFolder(std::string path)
    : path_(std::move(path)),
      on_signal_(path_, SignalRemoval::kFolder),
      dos_(PosixDos::Config{path_, {{'C', path_}}}, screen_, printers_) {}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  // Runs before on_signal_ is destroyed, so a signal during the removal still finds the folder
  // registered.
  fs::remove_all(path_, ec);  // nobody else's files are in it; what cannot go stays in $TMPDIR
}

bool PrivateFolder::CopyIn(const std::string& source, std::string_view name, std::string& why) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) {
    why = std::strerror(errno);
    return false;
  }
  const std::string copy = path_ + "/" + std::string(name);
  // O_EXCL refuses a name already in the folder instead of overwriting it.
  UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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
    // Checked before writing: exactly 16777216 bytes pass, one more fails.
    if (total > kCopyLimit) {
      why = "it is larger than " + std::to_string(kCopyLimit >> 20) + " MiB";
      return false;
    }
    if (!WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)))) {
      why = "cannot write its copy " + copy + ": " + std::strerror(errno);
      return false;
    }
  }
  // Closed explicitly because a write error may surface only here.
  if (!out.Close()) {
    why = "cannot write its copy " + copy + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zt::platform
