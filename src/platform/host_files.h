// The host's file system at the platform edge, each concept written once: a descriptor and a
// folder stream owned and closed once, a name found in a folder without regard to case, and a
// file replaced whole (written aside, then swapped in).
#pragma once

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

// One host file descriptor, closed once.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  // Closes what is still open; a close whose result matters is made by Close().
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  // Closes now; false (errno set) when the host reports a failure, which for a file written
  // to can be the first word of a lost write. Linux releases the descriptor even when close
  // reports EINTR, so that counts as closed and it is never closed twice.
  [[nodiscard]] bool Close();

 private:
  int fd_;
};

// One folder stream, closed once.
struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Writes all the bytes, again after a signal; false (errno set) when the host takes no more.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// Reads the whole of a small host file (at most limit bytes) into text; false, with the reason,
// when it cannot be opened or read or is larger.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& text, std::string& error,
                                 std::size_t limit = std::size_t{16} << 20);

// Names equal without regard to ASCII case (the host's other bytes compared as they are).
bool SameNameBlind(std::string_view a, std::string_view b);

// The entries of folder whose names equal name without regard to ASCII case, in byte order
// (so that a choice among them never hangs on the folder's order). Empty when there are none
// or the folder cannot be read.
std::vector<std::string> EntriesBlind(const std::string& folder, std::string_view name);

// The entry of folder that name means: the exact name when it is there, else the first in
// byte order of those that differ from it only in case; empty when none does. errno_out gets
// EACCES when the folder may not be searched (and stays 0 otherwise).
std::string FindEntryBlind(const std::string& folder, std::string_view name, int& errno_out);

// How ReplaceFile treats what path names already. A regular file there always keeps its
// permission bits (not set-id bits), and its owner and group where the host lets this process
// give them; when the group cannot be kept its bits are cleared, so that the new file is never
// open to more people than the old one.
struct ReplaceOptions {
  // An output a user named. A symbolic link is written through to the file it ends at (one
  // that ends nowhere is refused, as cp does); a named pipe or a device (/dev/null,
  // /dev/stdout) is written into as a stream; a file with other hard links is refused rather
  // than parted from them. Off (the programs' own files, in a folder someone else may have
  // made): the name itself is replaced, whatever it was, and nothing beyond it is written.
  bool userOutput = false;
  // A test's seam: called with the temporary file's path once it is written and synced, just
  // before it is renamed into place.
  std::function<void(const std::string& temp)> beforeRename;
};

// Replaces the file at path by the bytes, so that a reader (and a crash) sees the old file or
// the new one, never a part: the bytes go to a temporary file in the same folder, are synced,
// renamed over path, and the folder is synced. The temporary file is removed by a termination
// signal (signal_cleanup.h) while it exists. False, with a reason, when any step fails or
// options refuse what is there; the temporary file is gone then and the old file as it was.
[[nodiscard]] bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error,
                               const ReplaceOptions& options = {});

// Whether the user may not make files in folder: its permissions refuse them or it lies on a
// read-only mount. False when they may, and when it cannot be told (no such folder), so that
// the open that follows says what is wrong.
bool FolderReadOnly(const std::string& folder);

// Makes the renames and creations done in folder durable. False (errno set) when it fails.
[[nodiscard]] bool SyncFolder(const std::string& folder);

// Whether the program's standard error is a terminal (a person watching it).
bool StderrIsTerminal();

// What a path names; a symbolic link is kOther, never followed.
enum class EntryKind { kNone, kFile, kFolder, kOther };
EntryKind KindOf(const std::string& path);
// The file id (inode number) of a regular file; 0 for anything else.
std::uint64_t FileIdOf(const std::string& path);

// Why ReadSmallFile gave no text.
enum class SmallRead { kRead, kMissing, kLink, kNotFile, kTooLarge, kFailed };
// Reads a file of at most `most` bytes whole, without following a link or waiting on a pipe:
// kRead with its bytes in text, else why not (for kFailed, the host's words in error).
SmallRead ReadSmallFile(const std::string& path, std::size_t most, std::string& text,
                        std::string& error);

// What the host tells of an open file.
struct FileFacts {
  EntryKind kind = EntryKind::kNone;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;  // the last change of its bytes, in nanoseconds
  std::uint64_t device = 0, inode = 0;
};
[[nodiscard]] bool FactsOf(const UniqueFd& fd, FileFacts& out);  // false: errno set
// Opens a file to read, never as the controlling terminal. Unless told to wait, the open does
// not wait for a named pipe's writer, nor do reads until SetBlocking.
UniqueFd OpenToRead(const std::string& path, bool wait = false);
void SetBlocking(const UniqueFd& fd);
// Makes and opens a file that must not be there yet, for its owner only.
UniqueFd CreateOwnFile(const std::string& path);
// Reads up to n bytes, again after a signal: how many, 0 at the end, -1 with errno set.
long ReadSome(const UniqueFd& fd, char* buf, std::size_t n);
// Waits up to ms for fd to have something to read (or its end): 1 when it has, 0 when the
// time ran out or a signal came, -1 with errno set.
int WaitToRead(const UniqueFd& fd, int ms);

// Renames or removes one entry (errno set on failure); Rename replaces a file at `to`.
[[nodiscard]] bool RenameEntry(const std::string& from, const std::string& to);
[[nodiscard]] bool RemoveEntry(const std::string& path);
// Makes a folder only its owner may enter; false (errno set) when it fails or is there.
[[nodiscard]] bool MakeOwnFolder(const std::string& path);
// Makes a folder of a name no other has, from a pattern that ends in "XXXXXX", only its owner
// may enter; its path, or "" (errno set).
std::string MakeUniqueFolder(std::string pattern);

}  // namespace zt::platform
