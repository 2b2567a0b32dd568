// DOS files and devices: files by handle with the error numbers of the file-handle layer,
// random-access records, appending, deletion, the directory look-up, and the devices
// "SCRN:", "NUL:", "LPT1:" and "LPT2:". Paths are DOS paths ("C:\DATA\ZTPERSON.DT5",
// "ztperson.dt5", "data/ZTMARR.DT5"); how they reach host files is the implementation's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zt::platform {

// Error numbers of the file-handle layer (0 = no error).
namespace dos_error {
inline constexpr int kNone = 0;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;  // also a write-protected disk
inline constexpr int kDriveNotReady = 71;
inline constexpr int kPathFileAccess = 75;  // access denied
inline constexpr int kPathNotFound = 76;
}  // namespace dos_error

// Results of the directory look-up (find first): 0 = an entry exists.
namespace find_result {
inline constexpr int kFound = 0;
inline constexpr int kNoSuchFile = 258;   // 256 + 2
inline constexpr int kNoSuchPath = 259;   // 256 + 3
inline constexpr int kNoMoreFiles = 274;  // 256 + 18
}  // namespace find_result

enum class OpenMode {
  kInput,      // read only; the file must exist
  kOutput,     // created empty (truncated)
  kAppend,     // writes go to the end; created when missing
  kRandom,     // read and write; created empty when missing (records by number)
  kReadWrite,  // read and write; the file must exist (the handle layer's "open")
};

class DosFile {
 public:
  virtual ~DosFile() = default;
  // Reads up to n bytes at offset into out; fewer bytes than asked (or none) is error 62,
  // with what was read left in out.
  [[nodiscard]] virtual int Read(std::int64_t offset, std::size_t n, std::string& out) = 0;
  [[nodiscard]] virtual int Write(std::int64_t offset, std::string_view data) = 0;
  [[nodiscard]] virtual int Append(std::string_view data) = 0;
  virtual std::int64_t Size() = 0;  // -1 on error (a device has size 0)
  virtual bool IsDevice() const { return false; }
  // Flushes and closes; later calls fail. The destructor closes too.
  [[nodiscard]] virtual int Close() = 0;
};

class Dos {
 public:
  virtual ~Dos() = default;
  // The directory look-up: 0 when an entry of that name exists (file or directory), else
  // 256 + the DOS error (258 no such file, 259 no such path). Never prompts, never throws.
  [[nodiscard]] virtual int FindFirst(std::string_view dos_path) = 0;
  // Opens a file or device; on failure returns null and sets error.
  [[nodiscard]] virtual std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode,
                                                      int& error) = 0;
  [[nodiscard]] virtual int Delete(std::string_view dos_path) = 0;
  // The host path a DOS path resolves to (existing components matched without regard to case);
  // empty for devices and for a path that cannot be mapped.
  virtual std::string HostPath(std::string_view dos_path) = 0;
  // Where the last finished printer job went, for the person ("Sent to the printer spooler");
  // empty before the first.
  virtual std::string LastPrinterNote() const { return {}; }
};

// Record k (from 1) of a file of fixed-length records lies at offset len * (k - 1).
inline std::int64_t RecordOffset(int record_length, std::int64_t k) {
  return static_cast<std::int64_t>(record_length) * (k - 1);
}

}  // namespace zt::platform
