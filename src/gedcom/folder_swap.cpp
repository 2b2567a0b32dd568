// The import's folders and the switch of the five files.
#include "gedcom/folder_swap.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "database/record_layouts.h"
#include "platform/host_files.h"

namespace zt::gedcom {
namespace {

namespace fs = std::filesystem;

// Blocks the signals that would end the program while the files are moved into place.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path MakeTempFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::vector<fs::path> ExistingDatabase(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& layout : database::kFileLayouts) {
    for (const std::string& name : platform::EntriesBlind(dir.string(), layout.file_name)) {
      found.push_back(dir / name);
    }
  }
  return found;
}

bool MoveIntoPlace(const fs::path& built, const fs::path& dir, const std::vector<fs::path>& old,
                   std::string& error) {
  SignalHold hold;
  fs::path backup;
  std::vector<std::pair<fs::path, fs::path>> moved;  // (from, to), undone in reverse on failure
  auto undo = [&] {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
      std::error_code ec;
      fs::rename(it->second, it->first, ec);
    }
    std::error_code ec;
    if (!backup.empty()) fs::remove(backup, ec);  // only when empty: nothing old is ever lost
  };
  auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
      return false;
    }
    moved.emplace_back(from, to);
    return true;
  };
  if (!old.empty()) {
    backup = MakeTempFolder(dir, ".zt-import-old-");
    if (backup.empty()) {
      error = "cannot make a folder in " + dir.string() + ": " + std::strerror(errno);
      return false;
    }
    for (const auto& p : old) {
      if (!move(p, backup / p.filename())) {
        undo();
        return false;
      }
    }
  }
  for (const auto& layout : database::kFileLayouts) {
    std::string name(layout.file_name);
    if (!move(built / name, dir / name)) {
      undo();
      return false;
    }
  }
  // The files are in place either way; a folder the host cannot sync loses only durability,
  // which nothing here could give back.
  (void)platform::SyncFolder(dir.string());
  std::error_code ec;
  if (!backup.empty()) fs::remove_all(backup, ec);
  return true;
}

}  // namespace zt::gedcom
