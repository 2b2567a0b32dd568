// The options file, the data folder and the opening of the database under its lock.
#include "toolkit/working_folder.h"

#include <filesystem>

#include "database/database.h"
#include "database/file_switch.h"
#include "platform/text.h"

namespace zt {

std::string CompleteDataPath(std::string_view setting) {
  std::string path = Upper(TrimRight(setting));
  if (path.size() == 1) path += ':';
  // Two characters are a drive only with its colon: "DB" is a folder, as "DATA" is.
  const bool drive = path.size() == 2 && path[1] == ':';
  if (path.size() >= 2 && !drive && path.back() != '\\') path += '\\';
  return path;
}

bool ReadOptionsFile(platform::Dos& dos, WordTable& words, Options& options) {
  int error = 0;
  auto file = dos.Open(kOptionsFile, platform::OpenMode::kRandom, error);
  std::int64_t size = file ? file->Size() : -1;
  if (file) (void)file->Close();  // opened only to learn its size
  return size == kOptionsFileSize && LoadOptions(dos, std::string(kOptionsFile), words, options);
}

std::string OpenFamily(platform::Dos& dos, database::Database& db, int wait_ms) {
  const std::string folder = dos.HostPath(db.DataPath.empty() ? "." : db.DataPath);
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    db.OpenDatabase();  // a data folder that is not there is told as a missing database
    return {};
  }
  const database::DataFolderLock lock(folder, wait_ms, database::LockMode::kShared);
  if (!lock.held()) {
    return "an import is moving the database files of " + folder +
           " into place; try again in a moment";
  }
  const database::WholeSet set = database::FindWholeSet(folder);
  const std::string recover = "zt-setup " + folder + " --recover";
  switch (set.kind) {
    case database::WholeSet::Kind::kInPlace:
      db.SetPath.clear();
      break;
    case database::WholeSet::Kind::kAside:
      db.SetPath = db.DataPath + set.folder + "\\";
      break;
    case database::WholeSet::Kind::kScattered:
      return set.error + ": " + recover + " finishes or undoes it";
    case database::WholeSet::Kind::kDamaged:
      return set.error + ": " + recover + " sets it aside";
  }
  db.SwitchLeft = set.left;
  db.OpenDatabase();
  return {};
}

}  // namespace zt
