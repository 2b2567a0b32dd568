/*
 * Takes flock locks that last while their descriptor stays open: FolderLock locks the folder
 * through LockWithin, while OpenLockFile only opens and checks a file, leaving the locking to its
 * caller.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace zt::platform {

bool LockWithin(const UniqueFd& fd, LockMode mode, int wait_ms) {
  constexpr int kStepMs = 20;
  const int how = mode == LockMode::kShared ? LOCK_SH : LOCK_EX;
  for (int waited = 0;; waited += kStepMs) {
    if (::flock(fd.get(), how | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    // With wait_ms 50 the tries come at 0, 20, 40 and 60, so the wait can overrun by part of a
    // step.
    if (waited >= wait_ms) return false;
    ::poll(nullptr, 0, kStepMs);
  }
}

FolderLock::FolderLock(const std::string& folder, int wait_ms, LockMode mode) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // fd_ is set only once the lock is taken; held() relies on this.
  if (fd.valid() && LockWithin(fd, mode, wait_ms)) fd_ = std::move(fd);
}

UniqueFd OpenLockFile(const std::string& path, bool create) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(::open(path.c_str(), create ? flags | O_CREAT : flags, 0644));
  struct stat info {};
  if (fd.valid() && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) return UniqueFd();
  return fd;
}

}  // namespace zt::platform
