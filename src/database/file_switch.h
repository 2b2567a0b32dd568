// The switch of the five database files: a finished set built in a folder beside them is moved
// into the data folder, the old set kept aside until it succeeds. A journal written before the
// first rename and removed after the last lets a switch that was killed half-way be finished
// by whoever comes next (the next import, zt-setup, zt-timeline), so that no program ever
// opens three new files and two old ones. Every switch and every look at a journal happens
// under the data folder's lock.
#pragma once

#include <string>
#include <vector>

#include "platform/host_files.h"

namespace zt::database {

inline constexpr const char* kSwitchJournal = ".zt-import-switch";

// An exclusive lock on a folder (flock on the folder itself), released when the object goes.
class FolderLock {
 public:
  FolderLock() = default;
  // Waits up to wait_ms for the lock (0: one try only). held() tells whether it was taken.
  FolderLock(const std::string& folder, int wait_ms);
  bool held() const { return fd_.valid(); }

 private:
  platform::UniqueFd fd_;
};

// Finishes a switch that a killed program left (its journal is there): the old files that had
// not yet been moved aside are moved aside, the new files still in their folder are moved in,
// then the journal, the old files and the built folder go. The caller holds the data folder's
// lock. False, with a reason, when the journal cannot be read or a step fails (the journal
// then stays for the next try).
[[nodiscard]] bool FinishLeftSwitch(const std::string& dir, bool& finished, std::string& error);

enum class SwitchCheck {
  kNone,      // no switch was left
  kFinished,  // a switch left half-way was finished
  kBusy,      // another program holds the folder (an import switching now)
  kFailed,    // a left switch could not be finished; error says why
};
// The same for a program that does not hold the lock: takes it (waiting up to wait_ms).
SwitchCheck CheckLeftSwitch(const std::string& dir, int wait_ms, std::string& error);

// A test's stand-in for a kill: the switch stops after this many renames, as a killed one would.
struct SwitchStop {
  int after_renames = -1;  // -1: never
};

// Moves the five files of built into dir, the old files (names in dir) aside first. The
// caller holds the data folder's lock. On failure everything is put back as it was.
[[nodiscard]] bool SwitchFiles(const std::string& built, const std::string& dir,
                               const std::vector<std::string>& old, std::string& error,
                               SwitchStop stop = {});

}  // namespace zt::database
