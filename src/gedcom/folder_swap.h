// The import's folders: the temporary folder the five files are built in (inside the data
// folder, so that moving them is a rename), and the switch that moves the finished files into
// place with the old ones kept aside until it succeeds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "database/file_switch.h"

namespace zt::gedcom {

// Removes a folder and all in it when the import leaves by any path, unless a switch journal
// still names it (Keep). While it lives it holds the folder's lock, so that a folder whose lock
// nobody holds is known to be left by a killed import, whatever it holds.
class TempFolder {
 public:
  TempFolder() = default;
  explicit TempFolder(std::filesystem::path path);
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
  database::FolderLock lock_;
};

// A folder of a unique name inside `parent`; empty on failure.
std::filesystem::path MakeTempFolder(const std::filesystem::path& parent,
                                     const std::string& prefix);

// The database files already in the folder (names matched without regard to case), the store
// of original spellings among them.
std::vector<std::filesystem::path> ExistingDatabase(const std::filesystem::path& dir);
// Whether those files are a database: any of the five (a store alone is only left over).
bool HoldsDatabase(const std::vector<std::filesystem::path>& files);

// Moves the finished files into the data folder through the journaled switch (the caller holds
// the data folder's lock). The old ones go to a folder of their own first, so that a failure
// puts everything back as it was, and a kill leaves a switch the next program finishes.
[[nodiscard]] database::SwitchResult MoveIntoPlace(const std::filesystem::path& built,
                                                   const std::filesystem::path& dir,
                                                   const std::vector<std::filesystem::path>& old,
                                                   std::string& error);

}  // namespace zt::gedcom
