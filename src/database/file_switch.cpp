// The journaled switch of the five database files, and its finishing after a kill.
#include "database/file_switch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "database/record_layouts.h"

namespace zt::database {
namespace {

namespace fs = std::filesystem;

struct Journal {
  std::string built;  // folder names inside the data folder
  std::string backup;
  std::vector<std::string> old;  // names of the old files in the data folder
};

std::string JournalText(const Journal& j) {
  std::string text = "zt-import switch 1\nbuilt " + j.built + "\nbackup " + j.backup + "\n";
  for (const std::string& o : j.old) text += "old " + o + "\n";
  return text;
}

// A name of one component only: a damaged journal may never send a rename elsewhere.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool ReadJournal(const fs::path& path, Journal& j, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != "zt-import switch 1") {
    error = "the switch journal " + path.string() + " cannot be read";
    return false;
  }
  while (std::getline(in, line)) {
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string name = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (!PlainName(name)) {
      error = "the switch journal " + path.string() + " is damaged";
      return false;
    }
    if (word == "built") j.built = name;
    if (word == "backup") j.backup = name;
    if (word == "old") j.old.push_back(name);
  }
  if (j.built.empty() || j.backup.empty()) {
    error = "the switch journal " + path.string() + " is damaged";
    return false;
  }
  return true;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool Rename(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
  return false;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, int wait_ms) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  constexpr int kStepMs = 20;
  for (int waited = 0;; waited += kStepMs) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      fd_ = std::move(fd);
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (waited >= wait_ms) return;
    ::poll(nullptr, 0, kStepMs);
  }
}

bool FinishLeftSwitch(const std::string& dir_name, bool& finished, std::string& error) {
  finished = false;
  const fs::path dir(dir_name);
  const fs::path journal = dir / kSwitchJournal;
  if (!Exists(journal)) return true;
  Journal j;
  if (!ReadJournal(journal, j, error)) return false;
  const fs::path built = dir / j.built, backup = dir / j.backup;
  std::error_code ec;
  fs::create_directory(backup, ec);
  // The old files all went aside before the first new one came in: an old name still in the
  // folder without its copy aside is an old file.
  for (const std::string& o : j.old) {
    if (Exists(dir / o) && !Exists(backup / o) && !Rename(dir / o, backup / o, error)) return false;
  }
  for (const auto& layout : kFileLayouts) {
    const std::string name(layout.file_name);
    if (Exists(built / name) && !Rename(built / name, dir / name, error)) return false;
  }
  (void)platform::SyncFolder(dir_name);
  if (!fs::remove(journal, ec) && ec) {
    error = "cannot remove " + journal.string() + ": " + ec.message();
    return false;
  }
  (void)platform::SyncFolder(dir_name);
  fs::remove_all(backup, ec);
  fs::remove_all(built, ec);
  finished = true;
  return true;
}

SwitchCheck CheckLeftSwitch(const std::string& dir, int wait_ms, std::string& error) {
  if (!Exists(fs::path(dir) / kSwitchJournal)) return SwitchCheck::kNone;
  FolderLock lock(dir, wait_ms);
  if (!lock.held()) {
    error = "an import is moving the database files of " + dir + " into place";
    return SwitchCheck::kBusy;
  }
  bool finished = false;
  if (!FinishLeftSwitch(dir, finished, error)) return SwitchCheck::kFailed;
  return finished ? SwitchCheck::kFinished : SwitchCheck::kNone;
}

bool SwitchFiles(const std::string& built_name, const std::string& dir_name,
                 const std::vector<std::string>& old, std::string& error, SwitchStop stop) {
  const fs::path built(built_name), dir(dir_name);
  Journal j;
  j.built = built.filename().string();
  j.old = old;
  std::string pattern = (dir / ".zt-import-old-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder in " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  const fs::path backup(pattern);
  j.backup = backup.filename().string();
  std::error_code ec;
  if (!platform::ReplaceFile((dir / kSwitchJournal).string(), JournalText(j), error)) {
    fs::remove(backup, ec);
    return false;
  }
  int renames = 0;
  bool killed = false;
  std::vector<std::pair<fs::path, fs::path>> moved;  // (from, to), undone in reverse on failure
  auto move = [&](const fs::path& from, const fs::path& to) {
    if (renames++ == stop.after_renames) {
      killed = true;
      return false;
    }
    if (!Rename(from, to, error)) return false;
    moved.emplace_back(from, to);
    return true;
  };
  bool ok = true;
  for (const std::string& o : old) ok = ok && move(dir / o, backup / o);
  for (const auto& layout : kFileLayouts) {
    const std::string name(layout.file_name);
    ok = ok && move(built / name, dir / name);
  }
  if (killed) return false;  // left as a kill would leave it
  if (!ok) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ec);
    fs::remove(dir / kSwitchJournal, ec);
    fs::remove(backup, ec);  // only when empty: nothing old is ever lost
    return false;
  }
  // The files are in place either way; a folder the host cannot sync loses only durability,
  // which nothing here could give back.
  (void)platform::SyncFolder(dir_name);
  fs::remove(dir / kSwitchJournal, ec);
  (void)platform::SyncFolder(dir_name);
  fs::remove_all(backup, ec);
  return true;
}

}  // namespace zt::database
