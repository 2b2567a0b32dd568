// The report file in the data folder.
#include "gedcom/report_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host_files.h"

namespace zt::gedcom {

std::string WriteReportFile(const std::string& folder, std::string_view text, std::string& error) {
  int look_errno = 0;
  std::string name = platform::FindEntryBlind(folder, kReportFile, look_errno);
  if (name.empty()) name = std::string(kReportFile);
  const std::string path = (std::filesystem::path(folder) / name).string();
  // The data folder may be one that others can write in, and the name is the import's own:
  // whatever else stands there is taken away rather than followed, so that the report never
  // lands in a file a link points to (a database file, a file outside) nor in a pipe or device.
  const platform::EntryKind kind = platform::KindOf(path);
  if (kind != platform::EntryKind::kNone && kind != platform::EntryKind::kFile) {
    if (kind == platform::EntryKind::kFolder) {
      error = path + " is a folder";
      return {};
    }
    if (!platform::RemoveEntry(path) && errno != ENOENT) {
      error = "cannot remove " + path + ", which is not a plain file: " + std::strerror(errno);
      return {};
    }
  }
  if (!platform::ReplaceFile(path, text, error)) return {};
  return path;
}

}  // namespace zt::gedcom
