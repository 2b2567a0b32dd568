// The report file in the data folder.
#include "gedcom/report_file.h"

#include <sys/stat.h>
#include <unistd.h>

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
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
    if (S_ISDIR(entry.st_mode)) {
      error = path + " is a folder";
      return {};
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + path + ", which is not a plain file: " + std::strerror(errno);
      return {};
    }
  }
  if (!platform::ReplaceFile(path, text, error)) return {};
  return path;
}

}  // namespace zt::gedcom
