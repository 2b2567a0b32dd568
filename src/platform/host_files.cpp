// The host file helpers on POSIX calls.
#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::platform {
namespace {

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string path = folder.empty() ? std::string(".") : folder;
  if (path.back() != '/') path += '/';
  return path.append(name);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) (void)::close(fd_);  // nothing to tell: whoever cared called Close()
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) (void)::close(fd_);  // as in the destructor
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  return std::exchange(fd_, -1);
}

bool UniqueFd::Close() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return ::close(release()) == 0 || errno == EINTR;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;  // a write that takes nothing and says nothing: the medium is full
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SameNameBlind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

std::vector<std::string> EntriesBlind(const std::string& folder, std::string_view name) {
  std::vector<std::string> found;
  UniqueDir dir(::opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) return found;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view entry(e->d_name);
    if (entry != "." && entry != ".." && SameNameBlind(entry, name)) found.emplace_back(entry);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string FindEntryBlind(const std::string& folder, std::string_view name, int& errno_out) {
  errno_out = 0;
  struct stat st {};
  if (::lstat(Join(folder, name).c_str(), &st) == 0) return std::string(name);
  if (errno == EACCES) {
    errno_out = EACCES;
    return {};
  }
  std::vector<std::string> found = EntriesBlind(folder, name);
  return found.empty() ? std::string() : std::move(found.front());
}

bool FolderReadOnly(const std::string& folder) {
  if (folder.empty()) return false;
  // The effective user's rights, as an open would meet them (ACLs and the mount included).
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

bool SyncFolder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0 && fd.Close();
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
  // A named pipe or a device (/dev/null, /dev/stdout) is written as a stream: renamed over, it
  // would be put out of the system for every program.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!out.valid() || !WriteAll(out.get(), bytes) || !out.Close()) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string folder = FolderOf(path);
  // A name of this process alone, made exclusively so that no other file is ever written
  // through; the mode is what a new file gets.
  std::string temp;
  UniqueFd fd;
  for (int n = 0; !fd.valid() && n < 100; ++n) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) {
    error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0 && fd.Close();
  if (!ok) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
  } else if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    (void)::unlink(temp.c_str());  // the reason is told already; a leftover is only clutter
    return false;
  }
  // A file system that cannot sync folders (EINVAL) has nothing more to give.
  if (!SyncFolder(folder) && errno != EINVAL) {
    error = "cannot make the new " + path + " durable: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace zt::platform
