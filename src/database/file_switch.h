// The switch of the five database files (and the store of original spellings beside them,
// where a set has one): a finished set built in a folder beside them is moved
// into the data folder, the old set kept aside until it succeeds. A journal written before the
// first rename and removed after the last lets a switch that was killed half-way be finished
// or undone by the next program that writes (zt-import, zt-setup), while a program that only
// reads finds the one set that is whole and never moves a file. Readers hold the data folder's
// lock shared while they open the five files, a switch and a recovery hold it alone, so that
// no program ever opens three new files and two old ones. What holds before, during and after
// a switch is set out at the top of file_switch.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/host_files.h"

namespace zt::database {

inline constexpr const char* kSwitchJournal = ".zt-import-switch";
// The folders of an import inside the data folder: the set being built, and the old set kept
// aside during a switch (each followed by six letters of its own).
inline constexpr std::string_view kBuiltPrefix = ".zt-import-";
inline constexpr std::string_view kBackupPrefix = ".zt-import-old-";

// True for a name an import gives its own folders: a prefix above and six letters or digits.
bool ImportFolderName(std::string_view name, std::string_view prefix);

// The folder locks of the platform, as every program of the family shares them: shared by
// programs that open the files to read them, exclusive for a switch, a recovery or a sweep.
using platform::FolderLock;
using platform::LockMode;

// The data folder's lock, which every program takes around its use of the five files: shared
// by readers, alone for a switch, a recovery and a sweep. A writer that has to wait makes the
// pending lock (the file kPendingLock) and holds it, and readers pass through it on their way
// in, so that a stream of readers cannot keep a switch waiting for ever; the writer removes it
// again before it lets the folder go.
inline constexpr const char* kPendingLock = ".zt-import-lock";
class DataFolderLock {
 public:
  DataFolderLock(const std::string& folder, int wait_ms, LockMode mode);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  bool held() const { return folder_.held(); }

 private:
  std::string pending_path_;  // the pending lock this writer holds, removed when it goes
  platform::UniqueFd pending_;
  FolderLock folder_;
};

// The host calls that a switch, a recovery and a sweep make, in one place, so that a test can
// make any one of them fail (or stop the program there, as a kill would). Each sets errno when
// it fails.
class FolderOps {
 public:
  virtual ~FolderOps() = default;
  virtual bool Rename(const std::string& from, const std::string& to);
  // A file, or a folder that is empty.
  virtual bool Remove(const std::string& path);
  // One of our own folders and all in it, never following a link.
  virtual bool RemoveTree(const std::string& path);
  virtual bool MakeFolder(const std::string& path);
  virtual bool Sync(const std::string& folder);
  // Written whole and synced (the folder too) before it counts.
  virtual bool WriteJournal(const std::string& path, std::string_view text, std::string& error);
};

// Where a program that only reads finds the five files while a switch is left.
struct WholeSet {
  enum class Kind {
    kInPlace,    // in the data folder itself (no switch left, or one that moved nothing or all)
    kAside,      // whole in `folder`, the switch's own folder of built or old files
    kScattered,  // a switch left half-way: neither set is whole in one folder
    kDamaged,    // a journal that is not one of ours; nothing of it is trusted
  };
  Kind kind = Kind::kInPlace;
  bool left = false;   // a journal of ours is there: the set must only be read, never made
  std::string folder;  // kAside: the name of the folder inside the data folder
  std::string error;   // kScattered, kDamaged: what was found
};
// The caller holds the data folder's lock (shared is enough). Touches nothing.
WholeSet FindWholeSet(const std::string& dir);

enum class SwitchCheck {
  kNone,      // no switch was left
  kFinished,  // a switch left half-way was finished: the new set is in place
  kUndone,    // a switch left half-way was undone: the old set is back in place
  kBusy,      // another program holds the folder (an import switching now)
  kDamaged,   // the journal is not one of ours: nothing was touched
  kStuck,     // neither set is all where the journal says: nothing was touched
  kFailed,    // a step failed; the journal stays for the next try
};

// Finishes or undoes a switch that a killed program left, for a program that writes; the
// caller holds the data folder's lock alone. error says why for every outcome but kNone,
// kFinished and kUndone. A journal's temporary copy left by a kill is removed as well.
SwitchCheck RecoverLeftSwitch(const std::string& dir, std::string& error);
SwitchCheck RecoverLeftSwitch(const std::string& dir, FolderOps& ops, std::string& error);

// The same for a program that does not hold the lock: takes it alone (waiting up to wait_ms).
SwitchCheck CheckLeftSwitch(const std::string& dir, int wait_ms, std::string& error);

// Sets a damaged journal aside under a name of its own (never following it, never removing
// it), so that the folder can be used again; the caller holds the lock alone. The name it
// was given is put in moved_to. False, with a reason, when there is no damaged journal or the
// rename fails.
bool SetDamagedJournalAside(const std::string& dir, std::string& moved_to, std::string& error);

// Removes every import folder of dir (real folders of our own names, never links) that no
// running import holds and no journal names: with a journal there, nothing is swept. The
// caller holds the data folder's lock alone. Returns how many went.
int RemoveLeftImportFolders(const std::string& dir);
int RemoveLeftImportFolders(const std::string& dir, FolderOps& ops);

enum class SwitchResult {
  kDone,    // the new set is in place
  kUndone,  // a step failed and everything was put back; no journal is left
  kLeft,    // a step failed and could not be undone: the journal stays, naming both sets
};

// Moves the five files of built into dir, and its store of original spellings when it holds
// one, the old files (names in dir, the old store among them) aside first. The caller holds
// the data folder's lock alone. error says why for kUndone and kLeft.
[[nodiscard]] SwitchResult SwitchFiles(const std::string& built, const std::string& dir,
                                       const std::vector<std::string>& old, std::string& error);
[[nodiscard]] SwitchResult SwitchFiles(const std::string& built, const std::string& dir,
                                       const std::vector<std::string>& old, FolderOps& ops,
                                       std::string& error);

}  // namespace zt::database
