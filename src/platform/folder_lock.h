// Advisory locks between the programs that share a folder: a lock on the folder itself, and a
// lock file beside the files it guards. Each is released when its descriptor goes.
#pragma once

#include <string>

#include "platform/host_files.h"

namespace zt::platform {

enum class LockMode { kShared, kExclusive };

// Locks the open descriptor in mode, waiting up to wait_ms (0: one try only); true when taken.
[[nodiscard]] bool LockWithin(const UniqueFd& fd, LockMode mode, int wait_ms);

// A lock on a folder (flock on the folder itself), released when the object goes.
class FolderLock {
 public:
  FolderLock() = default;
  // Waits up to wait_ms for the lock (0: one try only). held() tells whether it was taken.
  FolderLock(const std::string& folder, int wait_ms, LockMode mode = LockMode::kExclusive);
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// Opens a lock file (made when create is set) without following a link or waiting on a pipe;
// only a regular file serves, anything else gives an invalid descriptor.
UniqueFd OpenLockFile(const std::string& path, bool create);

}  // namespace zt::platform
