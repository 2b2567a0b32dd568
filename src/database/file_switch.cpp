// The journaled switch of the five database files, its recovery after a kill, and the sweep of
// the folders killed imports left.
//
// What holds, and where it is kept (each has a test in file_switch_test.cpp):
//
//  1. A journal names only our own things: a built folder ".zt-import-XXXXXX" and a backup
//     folder ".zt-import-old-XXXXXX" of the data folder itself, each a real folder where it
//     exists, and old files by the names of the five database files. It is a small regular
//     file, opened without following a link and without blocking. Anything else is damaged:
//     nothing is touched, and the message names the journal and the way out (ReadJournal).
//  2. The journal is whole and durable before the first rename, and goes only after the last
//     rename is durable: while any file is away from its place, a journal says where it is
//     (SwitchFiles, Forward, Back).
//  3. Every old file goes aside before any new file comes in: a name of the old set still in
//     the data folder without its copy aside is an old file, and a new name there with its old
//     copy aside (or with no old file of that name) is a new one (Locate).
//  4. A recovery goes forward only when every new file is where the journal says (in the built
//     folder or moved in, never both); else back only when every old file is (in the data
//     folder or aside); else it touches nothing, keeps the journal and says so
//     (RecoverLeftSwitch).
//  5. A step that fails keeps the journal: a switch undoes what it moved and removes the
//     journal only when the undo is whole and durable; a recovery's steps each keep the set
//     they move towards reachable, so the next try goes on from where this one stopped.
//  6. No sweep and no clean-up removes a folder a journal names, and none follows a link: the
//     built and backup folders go only after their journal, and the sweep does nothing while
//     any journal is there (RemoveLeftImportFolders).
//  7. The data folder never ends with part of a set: it holds the whole old set or the whole
//     new set whenever no journal is there.
//
// A set is the five database files and, beside them, the store of original spellings where the
// set has one (a set made before the store existed has none). The journal names the store as
// new only when the built folder held it, and as old only when the data folder did; a set
// counts as whole with its store when it came with one and without it otherwise, so a new set
// never takes an old store in, nor leaves its own behind.
//  8. A reader never moves or removes a file: it opens the one set that is whole in one folder,
//     under the lock held shared, which a switch and a recovery hold alone (FindWholeSet).
#include "database/file_switch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "database/record_layouts.h"

namespace zt::database {
namespace {

namespace fs = std::filesystem;

// The files of a set: the five, which every set holds, then the store, which it may lack.
constexpr auto kSetFiles = [] {
  std::array<std::string_view, kFileLayouts.size() + 1> names{};
  for (std::size_t i = 0; i < kFileLayouts.size(); ++i) names[i] = kFileLayouts[i].file_name;
  names.back() = kSpellingFileName;
  return names;
}();
constexpr bool Optional(std::string_view name) {
  return name == kSpellingFileName;
}

// A journal is a few short lines; anything larger is not one of ours.
constexpr std::size_t kLargestJournal = 4096;
constexpr std::string_view kJournalHeader = "zt-import switch 1";

struct Journal {
  std::string built;  // folder names inside the data folder
  std::string backup;
  std::vector<std::string> old;  // names of the old files in the data folder
  // The new files' inode numbers, which a rename keeps: a new file is known as new wherever
  // it is, even when the old one of its name is lost. (Journals without them are still read.)
  std::map<std::string, std::uint64_t> ids;
};

std::string JournalText(const Journal& j) {
  std::string text =
      std::string(kJournalHeader) + "\nbuilt " + j.built + "\nbackup " + j.backup + "\n";
  for (const std::string& o : j.old) text += "old " + o + "\n";
  for (const auto& [name, id] : j.ids) text += "new " + name + " " + std::to_string(id) + "\n";
  return text;
}

std::string Join(const std::string& dir, std::string_view name) {
  return dir + "/" + std::string(name);
}

using platform::EntryKind;
using platform::KindOf;

bool IsFile(const std::string& path) {
  return KindOf(path) == EntryKind::kFile;
}
bool IsRealFolder(const std::string& path) {
  return KindOf(path) == EntryKind::kFolder;
}
// The inode number of a file (0 for anything else).
std::uint64_t IdOf(const std::string& path) {
  return platform::FileIdOf(path);
}

// One of the set's names exactly, as the built folder holds them.
bool NewName(std::string_view name) {
  for (const std::string_view n : kSetFiles) {
    if (name == n) return true;
  }
  return false;
}

// "NAME NUMBER" of a new file's line.
bool ReadId(std::string_view text, std::string& name, std::uint64_t& id) {
  const std::size_t blank = text.rfind(' ');
  if (blank == std::string_view::npos || blank + 1 == text.size()) return false;
  id = 0;
  for (const char c : text.substr(blank + 1)) {
    if (c < '0' || c > '9' || id > (UINT64_MAX - 9) / 10) return false;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  name = std::string(text.substr(0, blank));
  return id != 0 && NewName(name);
}

bool DatabaseName(std::string_view name) {
  for (const std::string_view n : kSetFiles) {
    if (platform::SameNameBlind(name, n)) return true;
  }
  return false;
}

enum class JournalState { kNone, kRead, kDamaged };

// Reads the journal of dir without following a link or waiting on a pipe; kDamaged, with the
// reason in error, for anything that is not a journal we wrote.
JournalState ReadJournal(const std::string& dir, Journal& j, std::string& error) {
  const std::string path = Join(dir, kSwitchJournal);
  const auto damaged = [&](const std::string& why) {
    error = "the switch journal " + path + " is damaged (" + why + ")";
    return JournalState::kDamaged;
  };
  std::string text, why;
  switch (platform::ReadSmallFile(path, kLargestJournal, text, why)) {
    case platform::SmallRead::kRead:
      break;
    case platform::SmallRead::kMissing:
      return JournalState::kNone;
    case platform::SmallRead::kLink:
      return damaged("it is a link");
    case platform::SmallRead::kNotFile:
      return damaged("it is not a file");
    case platform::SmallRead::kTooLarge:
      return damaged("it is too large");
    case platform::SmallRead::kFailed:
      return damaged(why);
  }
  if (text.empty() || text.back() != '\n') return damaged("it is not whole");

  j = Journal{};
  bool first = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (first) {
      if (line != kJournalHeader) return damaged("it is not a switch journal");
      first = false;
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    const std::string name(blank == std::string_view::npos ? "" : line.substr(blank + 1));
    std::string new_name;
    std::uint64_t id = 0;
    if (word == "built" && j.built.empty() && ImportFolderName(name, kBuiltPrefix)) {
      j.built = name;
    } else if (word == "backup" && j.backup.empty() && ImportFolderName(name, kBackupPrefix)) {
      j.backup = name;
    } else if (word == "old" && DatabaseName(name) && j.old.size() < kSetFiles.size() * 2) {
      for (const std::string& o : j.old) {
        if (o == name) return damaged("it names an old file twice");
      }
      j.old.push_back(name);
    } else if (word == "new" && ReadId(name, new_name, id) && j.ids.emplace(new_name, id).second) {
      // known by its number from here on
    } else {
      return damaged("it names something that is not the import's");
    }
  }
  if (j.built.empty() || j.backup.empty()) return damaged("a folder is missing from it");
  for (const std::string& folder : {j.built, j.backup}) {
    const EntryKind kind = KindOf(Join(dir, folder));
    if (kind != EntryKind::kNone && kind != EntryKind::kFolder) {
      return damaged(folder + " is not a folder");
    }
  }
  return JournalState::kRead;
}

// Where each file the journal names is now.
struct Places {
  std::vector<std::string> new_built, new_in;  // new files still built aside / moved in
  std::vector<std::string> old_here, old_aside;
  std::size_t new_count = 0;  // the files of the new set: five, or six with its store
  bool new_whole = true;      // every new file in one of its two places
  bool old_whole = true;
};

Places Locate(const std::string& dir, const Journal& j) {
  const std::string built = Join(dir, j.built), backup = Join(dir, j.backup);
  Places p;
  const auto is_old = [&](std::string_view name) {
    for (const std::string& o : j.old) {
      if (o == name) return true;
    }
    return false;
  };
  for (const std::string_view set_name : kSetFiles) {
    const std::string name(set_name);
    const auto id = j.ids.find(name);
    const bool known = id != j.ids.end();
    // The store is of the new set only when the journal knows it: a journal names every new
    // file it found, and one written before the store existed names no store.
    if (Optional(name) && !known) continue;
    ++p.new_count;
    const bool still_built =
        known ? IdOf(Join(built, name)) == id->second : IsFile(Join(built, name));
    const bool moved_in =
        known ? IdOf(Join(dir, name)) == id->second
              : IsFile(Join(dir, name)) && (!is_old(name) || IsFile(Join(backup, name)));
    if (still_built == moved_in) p.new_whole = false;
    if (still_built && !moved_in) p.new_built.push_back(name);
    if (moved_in && !still_built) p.new_in.push_back(name);
  }
  const auto came_in = [&](const std::string& name) {
    for (const std::string& n : p.new_in) {
      if (n == name) return true;
    }
    return false;
  };
  for (const std::string& o : j.old) {
    if (IsFile(Join(backup, o))) {
      p.old_aside.push_back(o);
    } else if (IsFile(Join(dir, o)) && !came_in(o)) {
      p.old_here.push_back(o);
    } else {
      p.old_whole = false;
    }
  }
  return p;
}

std::string HalfWay(const std::string& dir) {
  return "a switch of the database files was left half-way in " + dir;
}

std::string OsError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// What the journal named goes once the journal has gone and one whole set is in place. A
// failure leaves only folders that the next sweep removes.
void CleanUp(const std::string& dir, const Journal& j, FolderOps& ops) {
  (void)ops.Sync(dir);  // lost, the journal's removal is only finished again
  (void)ops.RemoveTree(Join(dir, j.backup));
  (void)ops.RemoveTree(Join(dir, j.built));
}

bool Step(bool ok, const std::string& what, std::string& error) {
  if (!ok) error = OsError(what);
  return ok;
}

SwitchCheck Forward(const std::string& dir, const Journal& j, const Places& p, FolderOps& ops,
                    std::string& error) {
  const std::string built = Join(dir, j.built), backup = Join(dir, j.backup);
  const auto failed = [&] {
    error = HalfWay(dir) + " and could not be finished: " + error +
            "; the journal stays for the next try";
    return SwitchCheck::kFailed;
  };
  if (!p.old_here.empty() && !IsRealFolder(backup) &&
      !Step(ops.MakeFolder(backup), "cannot make " + backup, error))
    return failed();
  for (const std::string& o : p.old_here) {
    if (!Step(ops.Rename(Join(dir, o), Join(backup, o)), "cannot move " + o + " aside", error))
      return failed();
  }
  for (const std::string& n : p.new_built) {
    if (!Step(ops.Rename(Join(built, n), Join(dir, n)), "cannot move " + n + " in", error))
      return failed();
  }
  if (!Step(ops.Sync(dir), "cannot make the moves durable", error) ||
      !Step(ops.Remove(Join(dir, kSwitchJournal)), "cannot remove the journal", error))
    return failed();
  CleanUp(dir, j, ops);
  return SwitchCheck::kFinished;
}

SwitchCheck Back(const std::string& dir, const Journal& j, const Places& p, FolderOps& ops,
                 std::string& error) {
  const std::string built = Join(dir, j.built), backup = Join(dir, j.backup);
  const auto failed = [&] {
    error = HalfWay(dir) + " and could not be undone: " + error +
            "; the journal stays for the next try";
    return SwitchCheck::kFailed;
  };
  if (!p.new_in.empty() && !IsRealFolder(built) &&
      !Step(ops.MakeFolder(built), "cannot make " + built, error))
    return failed();
  for (const std::string& n : p.new_in) {
    if (!Step(ops.Rename(Join(dir, n), Join(built, n)), "cannot move " + n + " out", error))
      return failed();
  }
  for (const std::string& o : p.old_aside) {
    if (!Step(ops.Rename(Join(backup, o), Join(dir, o)), "cannot move " + o + " back", error))
      return failed();
  }
  if (!Step(ops.Sync(dir), "cannot make the moves durable", error) ||
      !Step(ops.Remove(Join(dir, kSwitchJournal)), "cannot remove the journal", error))
    return failed();
  CleanUp(dir, j, ops);
  return SwitchCheck::kUndone;
}

// The journal's copies that a kill during its writing left: only ever clutter.
void RemoveJournalCopies(const std::string& dir, FolderOps& ops) {
  const std::string prefix = std::string(kSwitchJournal) + ".tmp";
  std::error_code ec;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && IsFile(e.path().string())) left.push_back(name);
  }
  for (const std::string& name : left) (void)ops.Remove(Join(dir, name));
}

}  // namespace

bool ImportFolderName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
  for (const char c : name.substr(prefix.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

DataFolderLock::DataFolderLock(const std::string& folder, int wait_ms, LockMode mode) {
  if (mode == LockMode::kExclusive) {
    folder_ = FolderLock(folder, 0, mode);
    if (folder_.held()) return;  // nobody in the way: no pending lock to make
  }
  // Only a regular file of that name serves; a reader that finds none goes straight on.
  const std::string path = Join(folder, kPendingLock);
  platform::UniqueFd pending = platform::OpenLockFile(path, mode == LockMode::kExclusive);
  const auto start = std::chrono::steady_clock::now();
  if (pending.valid() && !platform::LockWithin(pending, mode, wait_ms)) return;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  folder_ = FolderLock(folder, std::max(0, wait_ms - static_cast<int>(spent.count())), mode);
  // A reader lets the pending lock go at once: it only had to pass it.
  if (mode == LockMode::kExclusive && folder_.held() && pending.valid()) {
    pending_ = std::move(pending);
    pending_path_ = path;
  }
}

DataFolderLock::~DataFolderLock() {
  if (!pending_path_.empty()) (void)platform::RemoveEntry(pending_path_);  // the folder still held
}

bool FolderOps::Rename(const std::string& from, const std::string& to) {
  return platform::RenameEntry(from, to);
}

bool FolderOps::Remove(const std::string& path) {
  return platform::RemoveEntry(path);
}

bool FolderOps::RemoveTree(const std::string& path) {
  const EntryKind kind = KindOf(path);
  if (kind == EntryKind::kNone) return true;
  if (kind != EntryKind::kFolder) {
    errno = ENOTDIR;
    return false;
  }
  std::error_code ec;
  fs::remove_all(path, ec);  // does not follow links inside
  if (ec) errno = ec.value();
  return !ec;
}

bool FolderOps::MakeFolder(const std::string& path) {
  return platform::MakeOwnFolder(path);
}

bool FolderOps::Sync(const std::string& folder) {
  // A file system that cannot sync folders (EINVAL) has nothing more to give.
  return platform::SyncFolder(folder) || errno == EINVAL;
}

bool FolderOps::WriteJournal(const std::string& path, std::string_view text, std::string& error) {
  return platform::ReplaceFile(path, text, error);
}

WholeSet FindWholeSet(const std::string& dir) {
  WholeSet found;
  Journal j;
  switch (ReadJournal(dir, j, found.error)) {
    case JournalState::kNone:
      return found;
    case JournalState::kDamaged:
      found.kind = WholeSet::Kind::kDamaged;
      return found;
    case JournalState::kRead:
      found.left = true;
      break;
  }
  const Places p = Locate(dir, j);
  // The new set first: its journal says it was whole, and a recovery would finish it.
  if (p.new_whole && p.new_in.size() == p.new_count) return found;
  if (p.new_whole && p.new_built.size() == p.new_count) {
    found.kind = WholeSet::Kind::kAside;
    found.folder = j.built;
    return found;
  }
  if (p.old_whole && p.old_aside.empty() && p.new_in.empty()) return found;
  if (p.old_whole && p.old_here.empty() && !j.old.empty()) {
    found.kind = WholeSet::Kind::kAside;
    found.folder = j.backup;
    return found;
  }
  found.kind = WholeSet::Kind::kScattered;
  found.error = HalfWay(dir);
  return found;
}

SwitchCheck RecoverLeftSwitch(const std::string& dir, std::string& error) {
  FolderOps ops;
  return RecoverLeftSwitch(dir, ops, error);
}

SwitchCheck RecoverLeftSwitch(const std::string& dir, FolderOps& ops, std::string& error) {
  RemoveJournalCopies(dir, ops);
  Journal j;
  switch (ReadJournal(dir, j, error)) {
    case JournalState::kNone:
      return SwitchCheck::kNone;
    case JournalState::kDamaged:
      error += "; nothing was touched: zt-setup " + dir + " --recover sets it aside";
      return SwitchCheck::kDamaged;
    case JournalState::kRead:
      break;
  }
  const Places p = Locate(dir, j);
  if (p.new_whole) return Forward(dir, j, p, ops, error);
  if (p.old_whole) return Back(dir, j, p, ops, error);
  error = HalfWay(dir) + ", and neither the old nor the new database files are all where its " +
          "journal says; nothing was touched: look in " + Join(dir, j.backup) + " and " +
          Join(dir, j.built);
  return SwitchCheck::kStuck;
}

SwitchCheck CheckLeftSwitch(const std::string& dir, int wait_ms, std::string& error) {
  const DataFolderLock lock(dir, wait_ms, LockMode::kExclusive);
  if (!lock.held()) {
    error = "an import is moving the database files of " + dir + " into place";
    return SwitchCheck::kBusy;
  }
  return RecoverLeftSwitch(dir, error);
}

bool SetDamagedJournalAside(const std::string& dir, std::string& moved_to, std::string& error) {
  Journal j;
  if (ReadJournal(dir, j, error) != JournalState::kDamaged) {
    error = "there is no damaged switch journal in " + dir;
    return false;
  }
  const std::string journal = Join(dir, kSwitchJournal);
  for (int n = 1; n < 1000; ++n) {
    const std::string to = journal + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
    if (KindOf(to) != EntryKind::kNone) continue;
    // rename moves the entry itself: a link is moved as a link, a pipe is never opened.
    if (!platform::RenameEntry(journal, to)) {
      error = OsError("cannot move " + journal + " aside");
      return false;
    }
    (void)platform::SyncFolder(dir);
    moved_to = to;
    return true;
  }
  error = "cannot find a free name beside " + journal;
  return false;
}

int RemoveLeftImportFolders(const std::string& dir) {
  FolderOps ops;
  return RemoveLeftImportFolders(dir, ops);
}

int RemoveLeftImportFolders(const std::string& dir, FolderOps& ops) {
  if (KindOf(Join(dir, kSwitchJournal)) != EntryKind::kNone)
    return 0;  // the journal may name any of them
  std::error_code ec;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if ((ImportFolderName(name, kBuiltPrefix) || ImportFolderName(name, kBackupPrefix)) &&
        IsRealFolder(e.path().string()))
      left.push_back(name);
  }
  int removed = 0;
  for (const std::string& name : left) {
    const std::string path = Join(dir, name);
    FolderLock held(path, 0);
    if (!held.held()) continue;  // a running import's
    if (ops.RemoveTree(path)) ++removed;
  }
  return removed;
}

SwitchResult SwitchFiles(const std::string& built, const std::string& dir,
                         const std::vector<std::string>& old, std::string& error) {
  FolderOps ops;
  return SwitchFiles(built, dir, old, ops, error);
}

// One piece: every rename is paired with its undo, and the journal's removal waits for both.
SwitchResult SwitchFiles(const std::string& built_path, const std::string& dir,
                         const std::vector<std::string>& old, FolderOps& ops, std::string& error) {
  Journal j;
  j.built = fs::path(built_path).filename().string();
  j.old = old;
  if (!ImportFolderName(j.built, kBuiltPrefix) || fs::path(built_path).parent_path() != dir) {
    error = built_path + " is not an import folder of " + dir;
    return SwitchResult::kUndone;
  }
  const std::string backup =
      platform::MakeUniqueFolder(Join(dir, std::string(kBackupPrefix) + "XXXXXX"));
  if (backup.empty()) {
    error = OsError("cannot make a folder in " + dir);
    return SwitchResult::kUndone;
  }
  const std::string built = Join(dir, j.built);
  j.backup = fs::path(backup).filename().string();
  for (const std::string_view set_name : kSetFiles) {
    const std::string name(set_name);
    if (const std::uint64_t id = IdOf(Join(built, name)); id != 0) j.ids[name] = id;
  }
  const std::string journal = Join(dir, kSwitchJournal);
  if (!ops.WriteJournal(journal, JournalText(j), error)) {
    (void)ops.Remove(backup);
    return SwitchResult::kUndone;
  }
  std::vector<std::pair<std::string, std::string>> moved;  // (from, to), undone in reverse
  const auto move = [&](const std::string& from, const std::string& to) {
    if (!ops.Rename(from, to)) {
      error = OsError("cannot move " + from + " to " + to);
      return false;
    }
    moved.emplace_back(from, to);
    return true;
  };
  bool ok = true;
  for (const std::string& o : old) ok = ok && move(Join(dir, o), Join(backup, o));
  for (const std::string_view set_name : kSetFiles) {
    const std::string name(set_name);
    // A store the built folder lacks is not of the new set (the journal does not name it).
    if (Optional(name) && j.ids.count(name) == 0) continue;
    ok = ok && move(Join(built, name), Join(dir, name));
  }
  if (ok && !ops.Sync(dir)) {
    // In place, but not surely on the disk: the journal stays, so that a crash is finished.
    return SwitchResult::kDone;
  }
  if (ok) {
    // The built folder is empty now; its owner removes it.
    if (ops.Remove(journal)) {
      (void)ops.Sync(dir);
      (void)ops.RemoveTree(backup);
    }
    return SwitchResult::kDone;
  }
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    if (!ops.Rename(it->second, it->first)) {
      error += "; " + OsError("and " + it->first + " could not be moved back") + ": " +
               HalfWay(dir) + ", and the journal stays for the next zt-import or zt-setup " + dir +
               " --recover";
      return SwitchResult::kLeft;
    }
  }
  if (!ops.Sync(dir) || !ops.Remove(journal)) {
    error += "; " + HalfWay(dir) + " (everything was moved back, but the journal stays)";
    return SwitchResult::kLeft;
  }
  (void)ops.Remove(backup);  // only when empty: nothing old is ever lost
  return SwitchResult::kUndone;
}

}  // namespace zt::database
