// The private folder of a run.
#include "platform/private_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace zt::platform {

namespace fs = std::filesystem;

std::unique_ptr<PrivateFolder> PrivateFolder::Make(std::string_view prefix, std::string& error) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    error = "there is no temporary folder: " + ec.message();
    return nullptr;
  }
  std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder in " + temp.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<PrivateFolder>(new PrivateFolder(std::move(pattern)));
}

PrivateFolder::PrivateFolder(std::string path)
    : path_(std::move(path)),
      on_signal_(path_),
      dos_(PosixDos::Config{path_, {{'C', path_}}}, screen_, printers_) {}

PrivateFolder::~PrivateFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);  // nobody else's files are in it; what cannot go stays in $TMPDIR
}

}  // namespace zt::platform
