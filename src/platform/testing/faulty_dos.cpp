// The fault-injecting Dos decorator.
#include "platform/testing/faulty_dos.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zt::platform::testing {

// Injects faults into DOS files and makes permission faults show up even under root.
// FaultyDos::Open wraps a file of the inner Dos in a FaultyFile, which looks at the fault fields
// of its FaultyDos on each read or write, so a test may change them while the file is open. Writes
// and appends draw on one budget through Allow, and the FaultyDos must outlive its files.
// ReadOnlyForUnprivileged prepares a folder whose permissions then bind the check that
// RunUnprivileged runs.
class FaultyFile final : public DosFile {
 public:
  FaultyFile(FaultyDos& dos, std::unique_ptr<DosFile> inner)
      : dos_(dos), inner_(std::move(inner)) {}
  int Read(std::int64_t offset, std::size_t n, std::string& out) override {
    if (dos_.read_error != 0) {
      out.clear();
      return dos_.read_error;
    }
    return inner_->Read(offset, n, out);
  }
  int Write(std::int64_t offset, std::string_view data) override {
    // With 10 bytes of budget left and 25 to write, 10 go to the inner file and write_error is
    // returned. An error of the inner file takes precedence, and an empty write succeeds even on a
    // full disk.
    const std::size_t allowed = dos_.Allow(data.size());
    const int error = allowed > 0 ? inner_->Write(offset, data.substr(0, allowed)) : 0;
    if (error != 0) return error;
    return allowed < data.size() ? dos_.write_error : 0;
  }
  int Append(std::string_view data) override {
    const std::size_t allowed = dos_.Allow(data.size());
    const int error = allowed > 0 ? inner_->Append(data.substr(0, allowed)) : 0;
    if (error != 0) return error;
    return allowed < data.size() ? dos_.write_error : 0;
  }
  std::int64_t Size() override { return inner_->Size(); }
  bool IsDevice() const override { return inner_->IsDevice(); }
  int Close() override { return inner_->Close(); }

 private:
  FaultyDos& dos_;
  std::unique_ptr<DosFile> inner_;
};

std::size_t FaultyDos::Allow(std::size_t n) {
  std::size_t allowed = n;
  if (write_budget >= 0) {
    allowed = static_cast<std::size_t>(
        std::min<std::int64_t>(write_budget, static_cast<std::int64_t>(n)));
    // The budget stops at exactly 0; below that it would mean no limit.
    write_budget -= static_cast<std::int64_t>(allowed);
  }
  bytes_written += static_cast<std::int64_t>(allowed);
  return allowed;
}

std::unique_ptr<DosFile> FaultyDos::Open(std::string_view dos_path, OpenMode mode, int& error) {
  if (open_error != 0) {
    error = open_error;
    return nullptr;
  }
  auto file = inner_.Open(dos_path, mode, error);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file));
}

int RunUnprivileged(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  constexpr uid_t kNobody = 65534;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    ::_exit(check() & 0xFF);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ReadOnlyForUnprivileged(const std::filesystem::path& folder, bool writable) {
  namespace fs = std::filesystem;
  constexpr fs::perms kRead =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  constexpr fs::perms kEnter =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // Root writes anyway; its right to write keeps the folder as any user's own would be.
  const bool owner_writes = writable || ::geteuid() == 0;
  auto apply = [&](const fs::path& path, bool is_folder) {
    fs::perms perms = kRead | (is_folder ? kEnter : fs::perms::none);
    if (owner_writes) perms |= fs::perms::owner_write;
    // This replaces the whole mode: a file ends as 0444 and a folder as 0555, with 0200 added when
    // the owner may write.
    fs::permissions(path, perms);
  };
  // The folder is opened for writing first and closed last, so that its entries can be changed.
  if (writable) apply(folder, true);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_symlink()) apply(entry.path(), entry.is_directory());  // never a link's target
  }
  apply(folder, true);
}

}  // namespace zt::platform::testing
