// DOS names onto the files of one host folder: the record manager's view of a folder where
// the whole DOS layer is not wanted (the import's files built aside, benchmarks, tests).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace zt::platform {

// A drive letter is dropped, "\" and "/" both separate, leading separators go, and the rest
// names a file below the folder as given. A device name ("NUL:", or nothing at all) has no
// host path. Nothing opens by handle here (error 75) unless a kind below says otherwise.
class FolderDos : public Dos {
 public:
  explicit FolderDos(std::filesystem::path dir) : dir_(std::move(dir)) {}

  const std::filesystem::path& dir() const { return dir_; }

  [[nodiscard]] int FindFirst(std::string_view dos_path) override;
  [[nodiscard]] std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode,
                                              int& error) override;
  [[nodiscard]] int Delete(std::string_view dos_path) override;
  std::string HostPath(std::string_view dos_path) override;

 protected:
  std::filesystem::path dir_;
};

}  // namespace zt::platform
