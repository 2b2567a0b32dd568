// A Dos decorator for tests that injects faults: a disk that fills after a number of bytes,
// opens that fail, reads that fail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace zt::platform::testing {

class FaultyDos final : public Dos {
 public:
  explicit FaultyDos(Dos& inner) : inner_(inner) {}

  // After this many more bytes written (across all files) every write fails with
  // write_error; the write that crosses the limit stores only the bytes that still fit.
  // Negative: no limit.
  std::int64_t write_budget = -1;
  int write_error = dos_error::kDiskFull;
  int open_error = 0;              // nonzero: every open fails with it
  int read_error = 0;              // nonzero: every read fails with it, reading nothing
  std::int64_t bytes_written = 0;  // bytes that reached the files

  int FindFirst(std::string_view dos_path) override { return inner_.FindFirst(dos_path); }
  std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode, int& error) override;
  int Delete(std::string_view dos_path) override { return inner_.Delete(dos_path); }
  std::string HostPath(std::string_view dos_path) override { return inner_.HostPath(dos_path); }
  std::string LastPrinterNote() const override { return inner_.LastPrinterNote(); }

 private:
  friend class FaultyFile;
  // How many of n bytes may still be written.
  std::size_t Allow(std::size_t n);

  Dos& inner_;
};

// Runs check and returns its result. Permission faults (a read-only file, a folder that may
// not be read) do not happen to root, so under root the check runs in a child process as the
// unprivileged user nobody; its result then comes back as the exit status (0-255), and -1
// when the child could not be started or did not finish. Files the check uses must be
// reachable by nobody.
int RunUnprivileged(const std::function<int()>& check);

// Makes folder, and everything in it, one that the user RunUnprivileged runs as may read and
// enter but not write: under root, readable by all and writable by root alone (the user is then
// nobody); otherwise read-only for its owner too. writable = true gives the owner back the
// right to write, so that the folder can be removed.
void ReadOnlyForUnprivileged(const std::filesystem::path& folder, bool writable = false);

}  // namespace zt::platform::testing
