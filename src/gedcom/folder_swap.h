// The import's folders: the temporary folder the five files are built in (inside the data
// folder, so that moving them is a rename), the record manager's view of it, and the switch
// that moves the finished files into place with the old ones kept aside until it succeeds.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace zt::gedcom {

// The record manager reaches its files by host path alone; this maps the DOS names the
// writer uses to files of one host folder.
class FolderDos final : public platform::Dos {
 public:
  explicit FolderDos(std::filesystem::path dir) : dir_(std::move(dir)) {}
  int FindFirst(std::string_view dos_path) override;
  std::unique_ptr<platform::DosFile> Open(std::string_view, platform::OpenMode,
                                          int& error) override;
  int Delete(std::string_view dos_path) override;
  std::string HostPath(std::string_view dos_path) override;

 private:
  std::filesystem::path dir_;
};

// Removes a folder and all in it when the import leaves by any path.
class TempFolder {
 public:
  TempFolder() = default;
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A folder of a unique name inside `parent`; empty on failure.
std::filesystem::path MakeTempFolder(const std::filesystem::path& parent,
                                     const std::string& prefix);

// The database files already in the folder (names matched without regard to case).
std::vector<std::filesystem::path> ExistingDatabase(const std::filesystem::path& dir);

// Moves the finished files into the data folder. The old ones go to a folder of their own
// first, so that a failure puts everything back as it was.
bool MoveIntoPlace(const std::filesystem::path& built, const std::filesystem::path& dir,
                   const std::vector<std::filesystem::path>& old, std::string& error);

}  // namespace zt::gedcom
