// The output channel.
#include "chart/output_channel.h"

#include <utility>

namespace zt::chart {

int OutputChannel::Open(std::string_view dos_name, platform::OpenMode mode) {
  (void)Close();  // the file before was finished with; only the new one's opening counts
  int error = 0;
  file_ = dos_.Open(dos_name, mode, error);
  if (!file_) return error != 0 ? error : platform::dos_error::kDeviceIoError;
  name_ = dos_name;
  error_ = 0;
  return 0;
}

void OutputChannel::Hold() {
  (void)Close();  // the file before was finished with
  holding_ = true;
  name_ = "the held output";
}

std::string OutputChannel::TakeHeld() {
  return std::exchange(held_, {});
}

int OutputChannel::Close() {
  holding_ = false;
  int error = 0;
  if (file_) {
    error = file_->Close();
    file_.reset();
  }
  name_.clear();
  error_ = 0;
  return error;
}

int OutputChannel::Write(std::string_view bytes) {
  if (error_ != 0) return error_;
  if (holding_) {
    held_.append(bytes);
    return 0;
  }
  if (!file_) return error_ = platform::dos_error::kBadFileMode;
  if (bytes.empty()) return 0;
  error_ = file_->Append(bytes);
  return error_;
}

}  // namespace zt::chart
