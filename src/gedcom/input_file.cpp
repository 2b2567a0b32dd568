// The import's input: the copy of a stream, the chunked and checked reads.
#include "gedcom/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "gedcom/link_index.h"

namespace zt::gedcom {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr int kPollMs = 200;  // how often a wait for data looks at the cancel test

// An empty function means no cancelling; calling it would throw std::bad_function_call.
bool AskedToStop(const std::function<bool()>& cancelled) {
  return cancelled && cancelled();
}

// Odd multipliers: each step of a lane is one-to-one in its state.
constexpr std::array<std::uint64_t, 4> kMultipliers{0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full,
                                                    0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull};

// Copied with memcpy, since the address need not be a multiple of eight. The word takes the
// machine's byte order, and so does the checksum.
std::uint64_t Word(const char* at) {
  std::uint64_t w = 0;
  std::memcpy(&w, at, sizeof w);
  return w;
}

}  // namespace

void RunningChecksum::Mix(const char* block) {
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const std::uint64_t h = (lanes_[i] ^ Word(block + 8 * i)) * kMultipliers[i];
    lanes_[i] = h ^ (h >> 29);  // also one-to-one; brings the high bits down
  }
}

// Blocks of 32 bytes are counted from the start of the stream, so the cuts between calls don't
// matter. With 20 bytes pending and 50 added, 12 fill the block, 32 are mixed straight from the
// caller's buffer and 6 stay pending.
void RunningChecksum::Add(const char* bytes, std::size_t n) {
  if (pending_size_ > 0) {
    const std::size_t take = std::min(n, kBlock - pending_size_);
    std::memcpy(pending_.data() + pending_size_, bytes, take);
    pending_size_ += take;
    bytes += take;
    n -= take;
    // Without this return the code below would set pending_size_ to 0 and lose the bytes just
    // gathered.
    if (pending_size_ < kBlock) return;
    Mix(pending_.data());
    pending_size_ = 0;
  }
  for (; n >= kBlock; bytes += kBlock, n -= kBlock) Mix(bytes);
  std::memcpy(pending_.data(), bytes, n);
  pending_size_ = n;
}

std::uint64_t RunningChecksum::Value() const {
  // The bytes left over, their number and the lanes, folded in one after another.
  std::uint64_t h = pending_size_;
  for (std::size_t i = 0; i < pending_size_; ++i)
    h = (h ^ static_cast<unsigned char>(pending_[i])) * kMultipliers[0];
  for (std::uint64_t lane : lanes_) h = (h ^ lane) * kMultipliers[1];
  return h;
}

// The cancel test is kept by reference: the caller's function must outlive this object.
InputSource::InputSource(const std::string& path, const std::function<bool()>& cancelled)
    : fd_(platform::OpenToRead(path)), cancelled_(cancelled) {
  if (!fd_.valid()) {
    open_errno_ = errno;
    return;
  }
  platform::FileFacts facts;
  if (!platform::FactsOf(fd_, facts) || facts.kind != platform::EntryKind::kFile) {
    open_errno_ = facts.kind == platform::EntryKind::kFolder ? EISDIR : EINVAL;
    fd_ = platform::UniqueFd();
    return;
  }
  // The open did not block, for the sake of pipes; Read does not retry on EAGAIN and would take it
  // for a failure.
  platform::SetBlocking(fd_);
  identity_.size = facts.size;
  identity_.mtime_ns = facts.mtime_ns;
  identity_.device = facts.device;
  identity_.inode = facts.inode;
}

// Returns 0 at the end and on failure alike: error() tells them apart, and a failure is final.
std::size_t InputSource::Read(char* buf, std::size_t n) {
  if (!fd_.valid() || error_) return 0;
  if (AskedToStop(cancelled_)) throw gedcom::Cancelled{};
  const long r = platform::ReadSome(fd_, buf, n);
  if (r < 0) {
    error_ = true;
    return 0;
  }
  checksum_.Add(buf, static_cast<std::size_t>(r));
  identity_.bytes += r;
  return static_cast<std::size_t>(r);
}

void InputSource::Drain() {
  std::vector<char> buf(kChunk);
  while (Read(buf.data(), buf.size()) > 0) {
  }
}

InputIdentity InputSource::Identity() const {
  InputIdentity now = identity_;
  now.checksum = checksum_.Value();
  platform::FileFacts facts;
  // The open descriptor is asked, so a file renamed over the path goes unseen here; its other
  // inode shows at the next opening. A change in place with the time put back is left to the
  // checksum.
  if (!fd_.valid() || !platform::FactsOf(fd_, facts) || facts.size != identity_.size ||
      facts.mtime_ns != identity_.mtime_ns) {
    now.size = -1;  // changed under us (or gone): equal to no first reading
  }
  return now;
}

// A failure or a cancel can leave a partial copy in folder; nothing here removes it.
SpooledInput SpoolIfNeeded(const std::string& input, const std::string& folder,
                           const std::function<bool()>& cancelled) {
  SpooledInput out;
  // Opened without blocking: a named pipe with no writer yet would hold a blocking open,
  // deaf to Ctrl+C.
  platform::UniqueFd in = platform::OpenToRead(input);
  if (!in.valid()) {
    out.error = "cannot open " + input + ": " + std::strerror(errno);
    return out;
  }
  platform::FileFacts facts;
  if (!platform::FactsOf(in, facts)) {
    out.error = "cannot read " + input + ": " + std::strerror(errno);
    return out;
  }
  if (facts.kind == platform::EntryKind::kFile) {
    out.path = input;
    return out;
  }
  if (facts.kind == platform::EntryKind::kFolder) {
    out.error = input + " is a folder, not a GEDCOM file";
    return out;
  }
  // A pipe, a named pipe or a device can be read once only: both passes read a copy.
  const std::string copy = folder + "/input.ged";
  platform::UniqueFd to = platform::CreateOwnFile(copy);
  if (!to.valid()) {
    out.error = "cannot make a copy of the input in " + folder + ": " + std::strerror(errno);
    out.disk_full = errno == ENOSPC || errno == EDQUOT;
    return out;
  }
  std::vector<char> buf(kChunk);
  for (;;) {
    if (AskedToStop(cancelled)) throw gedcom::Cancelled{};
    const int ready = platform::WaitToRead(in, kPollMs);
    if (ready < 0) {
      out.error = "cannot read " + input + ": " + std::strerror(errno);
      return out;
    }
    if (ready == 0) continue;
    const long r = platform::ReadSome(in, buf.data(), buf.size());
    // Data reported ready may still not be there to read; the loop then waits again.
    if (r < 0 && errno == EAGAIN) continue;
    if (r < 0) {
      out.error = "cannot read " + input + ": " + std::strerror(errno);
      return out;
    }
    // On a pipe, 0 means that no writer holds it open. A read before the first writer came would
    // give 0 too, so the wait has to come first.
    if (r == 0) break;
    if (!platform::WriteAll(to.get(), std::string_view(buf.data(), static_cast<std::size_t>(r)))) {
      // A write past the process's file size limit gives EFBIG only while SIGXFSZ is ignored, as
      // under HeldInterrupts; by default that signal ends the process.
      out.disk_full = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
      out.error = out.disk_full
                      ? "the disk holding " + folder +
                            " is full: the input could not be copied there first; the "
                            "database there is untouched"
                      : "cannot copy the input into " + folder + ": " + std::strerror(errno);
      return out;
    }
  }
  // Some file systems report a failed write only at the close, so it is checked before path is
  // set: a path given back means a whole copy.
  if (!to.Close()) {
    out.disk_full = errno == ENOSPC || errno == EDQUOT;
    out.error = "cannot copy the input into " + folder + ": " + std::strerror(errno);
    return out;
  }
  out.path = copy;
  out.copied = true;
  return out;
}

}  // namespace zt::gedcom
