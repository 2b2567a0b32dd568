// The import's folders: the temporary folder the five files are built in (inside the data
// folder, so that moving them is a rename), and the switch that moves the finished files into
// place with the old ones kept aside until it succeeds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zt::gedcom {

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
