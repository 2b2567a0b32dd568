// The import's folders and the switch of the five files.
#include "gedcom/folder_swap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "database/record_layouts.h"
#include "platform/host_files.h"
#include "platform/signal_cleanup.h"

namespace zt::gedcom {
namespace fs = std::filesystem;

TempFolder::TempFolder(fs::path path) : path_(std::move(path)), lock_(path_.string(), 0) {}

TempFolder::~TempFolder() {
  if (path_.empty() || keep_) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path MakeTempFolder(const fs::path& parent, const std::string& prefix) {
  const std::string made = platform::MakeUniqueFolder((parent / (prefix + "XXXXXX")).string());
  if (made.empty()) return {};
  return made;
}

std::vector<fs::path> ExistingDatabase(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& layout : database::kFileLayouts) {
    for (const std::string& name : platform::EntriesBlind(dir.string(), layout.file_name)) {
      found.push_back(dir / name);
    }
  }
  // The store goes aside with them, or alone: it was made for records that are not coming back.
  for (const std::string& name :
       platform::EntriesBlind(dir.string(), database::kSpellingFileName)) {
    found.push_back(dir / name);
  }
  return found;
}

bool HoldsDatabase(const std::vector<fs::path>& files) {
  return std::any_of(files.begin(), files.end(), [](const fs::path& p) {
    return !platform::SameNameBlind(p.filename().string(), database::kSpellingFileName);
  });
}

database::SwitchResult MoveIntoPlace(const fs::path& built, const fs::path& dir,
                                     const std::vector<fs::path>& old, std::string& error) {
  // The signals that would end the program wait until the files are in place.
  const platform::TerminationSignalsHeld held;
  std::vector<std::string> names;
  for (const fs::path& p : old) names.push_back(p.filename().string());
  return database::SwitchFiles(built.string(), dir.string(), names, error);
}

}  // namespace zt::gedcom
