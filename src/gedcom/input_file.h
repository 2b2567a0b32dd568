// The GEDCOM file as the two passes read it: input that cannot be read twice (a pipe, a named
// pipe, a device) is copied into the import's folder first; every read polls the cancel test,
// however long the input goes without a record; and what the second pass reads is checked to
// be what the first indexed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "gedcom/line_reader.h"
#include "platform/host_files.h"

namespace zt::gedcom {

// What identifies the bytes one pass read.
struct InputIdentity {
  std::int64_t size = -1;     // of the file at its opening
  std::int64_t mtime_ns = 0;  // its modification time then
  std::uint64_t device = 0, inode = 0;
  std::int64_t bytes = 0;      // read from it, to its end
  std::uint64_t checksum = 0;  // a running checksum of those bytes
  bool operator==(const InputIdentity&) const = default;
};

// A checksum of a stream of bytes that does not depend on how the stream is cut into pieces.
// Four lanes of eight bytes are mixed at a time, so that it keeps up with reading; each step
// is one-to-one in the lane's state and in its word, so a change of any one word always
// changes the result.
class RunningChecksum {
 public:
  void Add(const char* bytes, std::size_t n);
  std::uint64_t Value() const;

 private:
  static constexpr std::size_t kBlock = 32;
  void Mix(const char* block);
  std::array<std::uint64_t, 4> lanes_{0x243F6A8885A308D3ull, 0x13198A2E03707344ull,
                                      0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  std::array<char, kBlock> pending_{};
  std::size_t pending_size_ = 0;
};

// A regular file read in chunks. Read throws Cancelled once the cancel test says so (asked at
// every chunk), and counts and checksums what it hands out.
class InputSource final : public ByteSource {
 public:
  InputSource(const std::string& path, const std::function<bool()>& cancelled);
  bool ok() const { return fd_.valid(); }
  int open_errno() const { return open_errno_; }
  std::size_t Read(char* buf, std::size_t n) override;
  bool error() const override { return error_; }
  // Reads what the pass left unread, so that the identity covers the whole file.
  void Drain();
  // The identity of what was read; the file's size and time are those of its opening, and a
  // file that has changed since (size or time now different) reads as a changed identity.
  InputIdentity Identity() const;
  // For the progress line: bytes handed out so far, and the size at the opening (-1 unknown).
  std::int64_t bytes_read() const { return identity_.bytes; }
  std::int64_t size() const { return identity_.size; }

 private:
  platform::UniqueFd fd_;
  int open_errno_ = 0;
  const std::function<bool()>& cancelled_;
  InputIdentity identity_;  // its checksum is filled in by Identity()
  RunningChecksum checksum_;
  bool error_ = false;
};

// Where the passes read the input from: the file itself when it is a regular file, else a copy
// made in folder. The copy polls the cancel test while it waits for data (a named pipe with no
// writer yet never holds it up), and throws Cancelled. On failure path is empty and error says
// why; disk_full tells a copy that ran out of room.
struct SpooledInput {
  std::string path;
  std::string error;
  bool disk_full = false;
  bool copied = false;
};
SpooledInput SpoolIfNeeded(const std::string& input, const std::string& folder,
                           const std::function<bool()>& cancelled);

}  // namespace zt::gedcom
