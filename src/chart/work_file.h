// The work file of one chart request: the queue of the ancestor walk, read back in order by the
// layout. Fixed records of a person code and its ancestor number, numbered from 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/dos.h"
#include "platform/private_folder.h"
#include "platform/signal_cleanup.h"

namespace zt::chart {

inline constexpr std::string_view kWorkFileName = "ZTTEMPAH.DAT";

class WorkFile {
 public:
  // The code field is as wide as the number field: a 6-digit field would cut person codes
  // above 999999 and chart somebody else, so every 32-bit code gets room.
  static constexpr int kCodeWidth = 11;    // decimal digits, left-justified
  static constexpr int kNumberWidth = 11;  // decimal digits, right-justified
  static constexpr int kRecordLength = kCodeWidth + kNumberWidth;

  explicit WorkFile(platform::Dos& dos) : dos_(dos) {}
  ~WorkFile() {
    if (file_) CloseAndDelete();
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Opens for random access in the current folder, creating it when absent. A file left over
  // from an interrupted run is reused: only records written by this request are read back.
  // A current folder the user may only read gets no work file: it goes into a private folder
  // of this request, removed with it.
  [[nodiscard]] int Open();
  bool IsOpen() const { return file_ != nullptr; }
  // Record k from 1. Returns the DOS error (0 = none).
  [[nodiscard]] int Write(std::int64_t k, std::int32_t code, std::int32_t number);
  [[nodiscard]] int Read(std::int64_t k, std::int32_t& code, std::int32_t& number);
  // The common exit of a request: close, and delete the file when it exists.
  void CloseAndDelete();

 private:
  platform::Dos& Folder() { return aside_ ? aside_->dos() : dos_; }

  platform::Dos& dos_;
  std::unique_ptr<platform::PrivateFolder> aside_;  // only while the current folder is read-only
  std::unique_ptr<platform::DosFile> file_;
  std::unique_ptr<platform::RemovedOnSignal> on_signal_;  // a chart killed midway leaves no file
};

}  // namespace zt::chart
