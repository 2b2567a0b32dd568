// The DOS layer on POSIX files and the devices behind it.
#include "platform/posix_dos.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_files.h"
#include "platform/text.h"

namespace zt::platform {
namespace {

namespace de = dos_error;
constexpr int kBadFileNumber = 52;    // a handle used after its close
constexpr int kFileExists = 58;       // created exclusively over an existing name
constexpr int kBadRecordNumber = 63;  // a negative offset
constexpr int kTooManyFiles = 67;     // out of handles

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Characters that no DOS file name holds; a name with one of them is refused rather than
// made into a host file that DOS programs could never name.
bool ValidComponent(std::string_view c) {
  for (char ch : c) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 32) return false;
    switch (ch) {
      case '"':
      case '*':
      case '?':
      case '<':
      case '>':
      case '|':
      case ':':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string Normal(const std::string& host) {
  std::string n = std::filesystem::path(host).lexically_normal().string();
  while (n.size() > 1 && n.back() == '/') n.pop_back();
  return n.empty() ? std::string(".") : n;
}

bool Within(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool IsFolder(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of folder that name matches (see FindEntryBlind); error is set when the folder
// cannot be searched at all.
std::string MatchEntry(const std::string& folder, const std::string& name, int& error) {
  int host_error = 0;
  std::string entry = FindEntryBlind(folder, name, host_error);
  if (host_error != 0) error = de::kPathFileAccess;
  return entry;
}

// Output-only device: the screen, where CR LF, CR alone or LF alone end a line.
class ScreenFile final : public DosFile {
 public:
  explicit ScreenFile(Screen& screen) : screen_(screen) {}
  int Read(std::int64_t, std::size_t, std::string& out) override {
    out.clear();
    return closed_ ? kBadFileNumber : de::kBadFileMode;
  }
  int Write(std::int64_t, std::string_view data) override { return Append(data); }
  int Append(std::string_view data) override {
    if (closed_) return kBadFileNumber;
    std::size_t run = 0;  // start of the bytes not yet printed
    for (std::size_t i = 0; i < data.size(); ++i) {
      const char c = data[i];
      if (c != '\r' && c != '\n') {
        after_cr_ = false;
        continue;
      }
      screen_.Print(data.substr(run, i - run));
      run = i + 1;
      if (c == '\n' && after_cr_) {
        after_cr_ = false;  // the LF of a CR LF already ended the line
        continue;
      }
      screen_.LineEnd();
      after_cr_ = c == '\r';
    }
    screen_.Print(data.substr(run));
    return 0;
  }
  std::int64_t Size() override { return closed_ ? -1 : 0; }
  bool IsDevice() const override { return true; }
  int Close() override { return std::exchange(closed_, true) ? kBadFileNumber : 0; }

 private:
  Screen& screen_;
  bool after_cr_ = false;  // the last byte written was a CR (its LF may come in the next write)
  bool closed_ = false;
};

// The null device: takes everything, gives nothing.
class NullFile final : public DosFile {
 public:
  int Read(std::int64_t, std::size_t n, std::string& out) override {
    out.clear();
    if (closed_) return kBadFileNumber;
    return n == 0 ? 0 : de::kInputPastEnd;
  }
  int Write(std::int64_t, std::string_view) override { return closed_ ? kBadFileNumber : 0; }
  int Append(std::string_view) override { return closed_ ? kBadFileNumber : 0; }
  std::int64_t Size() override { return closed_ ? -1 : 0; }
  bool IsDevice() const override { return true; }
  int Close() override { return std::exchange(closed_, true) ? kBadFileNumber : 0; }

 private:
  bool closed_ = false;
};

// A printer port: one print job from open to close.
class PrinterFile final : public DosFile {
 public:
  PrinterFile(std::unique_ptr<PrinterJob> job, std::shared_ptr<std::string> note)
      : job_(std::move(job)), note_(std::move(note)) {}
  ~PrinterFile() override {
    try {
      (void)Close();
    } catch (...) {
      // A job that cannot be handed on while unwinding is lost; nothing more can be done here.
    }
  }
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;

  int Read(std::int64_t, std::size_t, std::string& out) override {
    out.clear();
    return job_ ? de::kBadFileMode : kBadFileNumber;
  }
  int Write(std::int64_t, std::string_view data) override { return Append(data); }
  int Append(std::string_view data) override {
    if (!job_) return kBadFileNumber;
    if (data.empty()) return 0;
    return job_->Write(data) ? 0 : de::kDeviceFault;
  }
  std::int64_t Size() override { return job_ ? 0 : -1; }
  bool IsDevice() const override { return true; }
  int Close() override {
    if (!job_) return kBadFileNumber;
    auto job = std::move(job_);
    *note_ = job->Finish();
    return 0;
  }

 private:
  std::unique_ptr<PrinterJob> job_;
  std::shared_ptr<std::string> note_;
};

// A host file opened by handle; a stream (a named pipe, a character device) takes appends
// only and has no size.
class PosixFile final : public DosFile {
 public:
  PosixFile(int fd, bool readable, bool writable, bool append, bool stream = false)
      : fd_(fd),
        readable_(readable),
        writable_(writable),
        append_(append || stream),
        stream_(stream) {}

  int Read(std::int64_t offset, std::size_t n, std::string& out) override {
    out.clear();
    if (fd_.get() < 0) return kBadFileNumber;
    if (!readable_) return de::kBadFileMode;
    if (offset < 0) return kBadRecordNumber;
    out.assign(n, '\0');
    std::size_t got = 0;
    int error = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_.get(), out.data() + got, n - got,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) error = DosErrorOf(errno);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    if (error != 0) return error;
    return got == n ? 0 : de::kInputPastEnd;
  }

  int Write(std::int64_t offset, std::string_view data) override {
    if (fd_.get() < 0) return kBadFileNumber;
    // An append handle writes only at the end (the host would quietly ignore the offset).
    if (!writable_ || append_) return de::kBadFileMode;
    if (offset < 0) return kBadRecordNumber;
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t w = ::pwrite(fd_.get(), data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return DosErrorOf(errno);
      if (w == 0) return de::kDiskFull;
      done += static_cast<std::size_t>(w);
    }
    return 0;
  }

  int Append(std::string_view data) override {
    if (fd_.get() < 0) return kBadFileNumber;
    if (!writable_) return de::kBadFileMode;
    if (!append_ && ::lseek(fd_.get(), 0, SEEK_END) < 0) return DosErrorOf(errno);
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t w = ::write(fd_.get(), data.data() + done, data.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return DosErrorOf(errno);
      if (w == 0) return de::kDiskFull;
      done += static_cast<std::size_t>(w);
    }
    return 0;
  }

  std::int64_t Size() override {
    struct stat st {};
    if (fd_.get() < 0 || ::fstat(fd_.get(), &st) != 0) return -1;
    return stream_ ? 0 : static_cast<std::int64_t>(st.st_size);
  }
  bool IsDevice() const override { return stream_; }

  int Close() override {
    if (fd_.get() < 0) return kBadFileNumber;
    if (!fd_.Close()) return DosErrorOf(errno);
    return 0;
  }

 private:
  UniqueFd fd_;
  bool readable_;
  bool writable_;
  bool append_;
  bool stream_;
};

// Output to a named pipe: opened without blocking (a pipe with no reader would hold the open
// forever), retried while the reader is late, up to wait_ms; then the host's "no reader".
int OpenPipeForWriting(const std::string& host, int flags, int wait_ms) {
  constexpr int kStepMs = 50;
  for (int waited = 0;; waited += kStepMs) {
    const int fd = ::open(host.c_str(), flags, 0666);
    if (fd >= 0 || errno != ENXIO || waited >= wait_ms) return fd;
    ::poll(nullptr, 0, kStepMs);
  }
}

}  // namespace

int DosErrorOf(int errno_value) {
  switch (errno_value) {
    case 0:
      return 0;
    case ENOENT:
      return de::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return de::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return de::kPathFileAccess;
    case EROFS:
      return de::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return de::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return de::kBadFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOMEM:
      return de::kOutOfMemory;
    case EEXIST:
      return kFileExists;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return de::kDriveNotReady;
    case ETIMEDOUT:
      return de::kDeviceTimeout;
    default:
      return de::kDeviceIoError;
  }
}

PosixDos::PosixDos(Config config, Screen& screen, Printers& printers)
    : config_(std::move(config)),
      screen_(screen),
      printers_(printers),
      printer_note_(std::make_shared<std::string>()) {
  config_.current_dir = Normal(config_.current_dir.empty() ? "." : config_.current_dir);
  std::map<char, std::string> drives;
  for (const auto& [letter, folder] : config_.drives) {
    drives[static_cast<char>(Upper(std::string(1, letter))[0])] = Normal(folder);
  }
  config_.drives = std::move(drives);
}

// One piece: the components are matched in order, each against the folder the one before it
// reached, by the rules listed in posix_dos.h; split, the steps would share all their state.
PosixDos::Resolved PosixDos::Resolve(std::string_view dos_path) const {
  Resolved r;
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    r.error = de::kBadFileName;
    return r;
  }
  std::string bare = Upper(dos_path);
  if (bare.back() == ':') bare.pop_back();
  if (bare == "SCRN") r.kind = Resolved::Kind::kScreen;
  if (bare == "NUL") r.kind = Resolved::Kind::kNull;
  if (bare == "LPT1") r.kind = Resolved::Kind::kPrinter1;
  if (bare == "LPT2") r.kind = Resolved::Kind::kPrinter2;
  if (r.kind != Resolved::Kind::kFile) {
    r.exists = true;
    return r;
  }

  std::string_view rest = dos_path;
  std::string root;  // ".." stops here
  std::string base;  // where the first component is looked up
  const auto first = static_cast<unsigned char>(dos_path[0]);
  if (dos_path.size() >= 2 && dos_path[1] == ':' && std::isalpha(first)) {
    auto drive = config_.drives.find(static_cast<char>(std::toupper(first)));
    if (drive == config_.drives.end()) {
      r.error = de::kDriveNotReady;
      r.unmapped_drive = true;
      return r;
    }
    root = drive->second;
    rest.remove_prefix(2);
    const bool from_root = !rest.empty() && IsSeparator(rest[0]);
    base = (!from_root && Within(config_.current_dir, root)) ? config_.current_dir : root;
    if (!IsFolder(root)) {
      r.error = de::kDriveNotReady;  // a drive whose folder is gone: as an empty drive
      return r;
    }
  } else {
    // The current drive: the longest drive folder holding the current folder.
    root = "/";
    for (const auto& [letter, folder] : config_.drives) {
      if (Within(config_.current_dir, folder) && folder.size() > root.size()) root = folder;
    }
    base = IsSeparator(rest[0]) ? root : config_.current_dir;
  }

  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    std::size_t cut = 0;
    while (cut < rest.size() && !IsSeparator(rest[cut])) ++cut;
    if (cut > 0) parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut < rest.size() ? cut + 1 : cut);
  }
  for (std::string_view part : parts) {
    if (!ValidComponent(part)) {
      r.error = de::kBadFileName;
      return r;
    }
  }

  if (!IsFolder(base)) {
    r.error = de::kPathNotFound;
    return r;
  }
  std::string cur = base;
  r.exists = true;  // a path of no components names its folder
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (cur != root) cur = std::filesystem::path(cur).parent_path().string();
      continue;
    }
    const std::string name = Cp437ToUtf8(parts[i]);
    int error = 0;
    std::string entry = MatchEntry(cur, name, error);
    if (error != 0) {
      r.error = error;
      return r;
    }
    if (entry.empty()) {
      // Not there: a new file keeps the name as given; a missing folder ends the path.
      cur = Join(cur, name);
      r.exists = false;
      if (!last) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) cur = Join(cur, Cp437ToUtf8(parts[j]));
        r.error = de::kPathNotFound;
        r.host = cur;
        return r;
      }
      break;
    }
    cur = Join(cur, entry);
    if (!last && !IsFolder(cur)) {
      r.error = de::kPathNotFound;
      r.exists = false;
      return r;
    }
  }
  r.host = cur;
  return r;
}

int PosixDos::FindFirst(std::string_view dos_path) {
  const Resolved r = Resolve(dos_path);
  switch (r.error) {
    case 0:
      return r.exists ? find_result::kFound : find_result::kNoSuchFile;
    case de::kPathNotFound:
      return find_result::kNoSuchPath;
    case de::kDriveNotReady:
      // No such drive is DOS error 15; a drive without its medium is the critical error 2.
      return r.unmapped_drive ? 256 + 15 : 2;
    case de::kPathFileAccess:
      return 256 + 5;
    default:
      return find_result::kNoSuchFile;  // a name no file can have
  }
}

// One piece: the mode's flags, the fallbacks of a random file and the checks of what was opened
// (a folder, a pipe, a device) together decide one descriptor and its one error.
std::unique_ptr<DosFile> PosixDos::Open(std::string_view dos_path, OpenMode mode, int& error) {
  error = 0;
  const Resolved r = Resolve(dos_path);
  if (r.error != 0) {
    error = r.error;
    return nullptr;
  }
  switch (r.kind) {
    case Resolved::Kind::kScreen:
      return std::make_unique<ScreenFile>(screen_);
    case Resolved::Kind::kNull:
      return std::make_unique<NullFile>();
    case Resolved::Kind::kPrinter1:
    case Resolved::Kind::kPrinter2: {
      auto job = printers_.Open(r.kind == Resolved::Kind::kPrinter1 ? 1 : 2);
      if (!job) {
        error = de::kDeviceFault;
        return nullptr;
      }
      return std::make_unique<PrinterFile>(std::move(job), printer_note_);
    }
    case Resolved::Kind::kFile:
      break;
  }
  if (!r.exists && (mode == OpenMode::kInput || mode == OpenMode::kReadWrite)) {
    error = de::kFileNotFound;
    return nullptr;
  }

  // Never block on a FIFO and never take a terminal as controlling one; handles stay ours
  // when the main program is started in our place.
  constexpr int kCommon = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int flags = 0;
  switch (mode) {
    case OpenMode::kInput:
      flags = O_RDONLY;
      break;
    case OpenMode::kOutput:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
    case OpenMode::kRandom:
      flags = O_RDWR | O_CREAT;
      break;
    case OpenMode::kReadWrite:
      flags = O_RDWR;
      break;
  }
  // A named pipe or a character device given as an output file is written as a stream.
  const bool output = mode == OpenMode::kOutput || mode == OpenMode::kAppend;
  struct stat target {};
  const bool named_pipe =
      output && r.exists && ::stat(r.host.c_str(), &target) == 0 && S_ISFIFO(target.st_mode);
  int fd = named_pipe ? OpenPipeForWriting(r.host, flags | kCommon, config_.reader_wait_ms)
                      : ::open(r.host.c_str(), flags | kCommon, 0666);
  if (fd < 0 && mode == OpenMode::kRandom &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A random file without an access given falls back to write only, then read only, as
    // the DOS run-time does: a read-only options file can still be read.
    fd = ::open(r.host.c_str(), O_WRONLY | kCommon);
    if (fd >= 0) flags = O_WRONLY;
    if (fd < 0) {
      fd = ::open(r.host.c_str(), O_RDONLY | kCommon);
      if (fd >= 0) flags = O_RDONLY;
    }
  }
  if (fd < 0) {
    error = DosErrorOf(errno);
    return nullptr;
  }
  UniqueFd guard(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = DosErrorOf(errno);
    return nullptr;
  }
  const bool stream = output && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  if (!S_ISREG(st.st_mode) && !stream) {
    error = de::kPathFileAccess;  // a folder (or any other host special file) is not a DOS file
    return nullptr;
  }
  // Blocking again only for the writes to come; a descriptor that keeps O_NONBLOCK still works.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const int access = flags & O_ACCMODE;
  return std::make_unique<PosixFile>(guard.release(), access != O_WRONLY, access != O_RDONLY,
                                     (flags & O_APPEND) != 0, stream);
}

int PosixDos::Delete(std::string_view dos_path) {
  const Resolved r = Resolve(dos_path);
  if (r.error != 0) return r.error;
  if (r.kind != Resolved::Kind::kFile) return de::kPathFileAccess;
  if (!r.exists) return de::kFileNotFound;
  struct stat st {};
  if (::lstat(r.host.c_str(), &st) != 0) return DosErrorOf(errno);
  if (S_ISDIR(st.st_mode)) return de::kPathFileAccess;
  // DOS keeps a read-only file from deletion; the host would only ask for a writable folder.
  if (!S_ISLNK(st.st_mode) && ::access(r.host.c_str(), W_OK) != 0) return de::kPathFileAccess;
  if (::unlink(r.host.c_str()) != 0) return DosErrorOf(errno);
  return 0;
}

std::string PosixDos::HostPath(std::string_view dos_path) {
  const Resolved r = Resolve(dos_path);
  if (r.kind != Resolved::Kind::kFile) return {};
  if (r.error == 0 || r.error == de::kPathNotFound) return r.host;
  return {};
}

std::map<char, std::string> HostDriveMap() {
  std::map<char, std::string> drives{{'C', "/"}};
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    std::string folder = std::string("/mnt/") + static_cast<char>(letter - 'A' + 'a');
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) drives[letter] = folder;
  }
  return drives;
}

}  // namespace zt::platform
