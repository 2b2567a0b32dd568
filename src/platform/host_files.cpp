// The host file helpers on POSIX calls.
#include "platform/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/signal_cleanup.h"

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

bool WriteStream(const std::string& path, std::string_view bytes, std::string& error) {
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (!out.valid() || !WriteAll(out.get(), bytes) || !out.Close()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

enum class Named { kFile, kStream, kRefused };

// What an existing output a user named stands for (old: its lstat, made the stat of what it
// ends at): a file to replace (target: path, or the file a link at path ends at), a named pipe
// or a device to write into as a stream (renamed over, it would be put out of the system for
// every program), or nothing that may be written (a folder, a link that ends nowhere, a file
// of several names).
Named LookThrough(const std::string& path, struct stat& old, std::string& target,
                  std::string& error) {
  if (S_ISLNK(old.st_mode)) {
    if (::stat(path.c_str(), &old) != 0) {
      error = errno == ENOENT
                  ? path + " is a symbolic link to a file that does not exist: " +
                        "give the file's own name or another"
                  : "cannot follow the symbolic link " + path + ": " + std::strerror(errno);
      return Named::kRefused;
    }
    if (S_ISREG(old.st_mode)) {
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                       &std::free);
      if (!real) {
        error = "cannot follow the symbolic link " + path + ": " + std::strerror(errno);
        return Named::kRefused;
      }
      target = real.get();
    }
  }
  if (S_ISDIR(old.st_mode)) {
    error = "cannot replace " + path + ": " + std::strerror(EISDIR);
    return Named::kRefused;
  }
  if (!S_ISREG(old.st_mode)) return Named::kStream;
  if (old.st_nlink > 1) {
    // Written in place, the other names would see a torn file on any failure; renamed over,
    // they would silently keep the old one.
    const auto others = static_cast<unsigned long>(old.st_nlink - 1);
    error = path + " has " + std::to_string(others) + " other hard link" +
            (others == 1 ? "" : "s") + "; a new file there would part it from " +
            (others == 1 ? "it" : "them") + ": give another name";
    return Named::kRefused;
  }
  return Named::kFile;
}

// A new file beside target, of a name of this process alone, made exclusively so that no other
// file is ever written through, and registered for removal by a termination signal. It is
// private until it is whole when it replaces a file (which may be private too); else it gets
// what a new file gets.
UniqueFd CreateAside(const std::string& target, bool replaces, std::string& temp,
                     std::unique_ptr<RemovedOnSignal>& on_signal) {
  const TerminationSignalsHeld held;  // registered before a signal can find it
  UniqueFd fd;
  for (int n = 0; !fd.valid() && n < 100; ++n) {
    temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = UniqueFd(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (fd.valid()) on_signal = std::make_unique<RemovedOnSignal>(temp);
  return fd;
}

// The owner first: a change of owner clears set-id bits, and only the mode it leaves counts.
// Only root may give a file away; anyone may give it one of their own groups.
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  mode_t mode = old.st_mode & 0777;
  if (now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(S_IRWXG);
  return ::fchmod(fd, mode) == 0;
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

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error,
                   std::size_t limit) {
  text.clear();
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!in.valid()) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      error = "it is larger than " + std::to_string(limit >> 20) + " MiB";
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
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

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error,
                 const ReplaceOptions& options) {
  std::string target = path;
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (options.userOutput && exists) {
    switch (LookThrough(path, old, target, error)) {
      case Named::kRefused:
        return false;
      case Named::kStream:
        return WriteStream(path, bytes, error);
      case Named::kFile:
        break;
    }
  }
  const bool keep = exists && S_ISREG(old.st_mode);
  std::string temp;
  std::unique_ptr<RemovedOnSignal> on_signal;
  UniqueFd fd = CreateAside(target, keep, temp, on_signal);
  if (!fd.valid()) {
    // The file aside is ours, not a name the user knows: the message names theirs.
    error =
        "cannot write " + path + " (a new file beside it cannot be made): " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  if (keep && !KeepOwnerAndMode(fd.get(), old)) {
    error = "cannot write " + path + " with its permissions kept: " + std::strerror(errno);
    ok = false;
  } else if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.Close()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    ok = false;
  } else {
    if (options.beforeRename) options.beforeRename(temp);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      error = "cannot replace " + path + ": " + std::strerror(errno);
      ok = false;
    }
  }
  if (!ok) {
    (void)::unlink(temp.c_str());  // the reason is told already; a leftover is only clutter
    return false;
  }
  // A file system that cannot sync folders (EINVAL) has nothing more to give.
  if (!SyncFolder(FolderOf(target)) && errno != EINVAL) {
    error = "cannot make the new " + path + " durable: " + std::strerror(errno);
    return false;
  }
  return true;
}

EntryKind KindOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return EntryKind::kNone;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  return S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

std::uint64_t FileIdOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_ino : 0;
}

SmallRead ReadSmallFile(const std::string& path, std::size_t most, std::string& text,
                        std::string& error) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const auto failed = [&] {
    error = std::strerror(errno);
    return SmallRead::kFailed;
  };
  if (!fd.valid()) {
    if (errno == ENOENT) return SmallRead::kMissing;
    if (errno == ELOOP) return SmallRead::kLink;
    return failed();
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed();
  if (!S_ISREG(info.st_mode)) return SmallRead::kNotFile;
  if (static_cast<std::size_t>(info.st_size) > most) return SmallRead::kTooLarge;
  // One byte more than allowed is asked for, so that a file grown meanwhile is seen too large.
  text.assign(most + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed();
    if (n == 0 || (got += static_cast<std::size_t>(n)) == text.size()) break;
  }
  if (got > most) return SmallRead::kTooLarge;
  text.resize(got);
  return SmallRead::kRead;
}

bool RenameEntry(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveEntry(const std::string& path) {
  return ::remove(path.c_str()) == 0;
}

bool MakeOwnFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0;
}

std::string MakeUniqueFolder(std::string pattern) {
  return ::mkdtemp(pattern.data()) == nullptr ? std::string() : pattern;
}

bool FactsOf(const UniqueFd& fd, FileFacts& out) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return false;
  out.kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
             : S_ISDIR(st.st_mode) ? EntryKind::kFolder
                                   : EntryKind::kOther;
  out.size = st.st_size;
  out.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return true;
}

UniqueFd OpenToRead(const std::string& path, bool wait) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (wait ? 0 : O_NONBLOCK)));
}

void SetBlocking(const UniqueFd& fd) {
  (void)::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
}

UniqueFd CreateOwnFile(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

long ReadSome(const UniqueFd& fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd.get(), buf, n);
    if (r < 0 && errno == EINTR) continue;
    return static_cast<long>(r);
  }
}

int WaitToRead(const UniqueFd& fd, int ms) {
  pollfd p{fd.get(), POLLIN, 0};
  const int ready = ::poll(&p, 1, ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready > 0 ? 1 : 0;
}

bool StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace zt::platform
