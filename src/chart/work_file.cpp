// The work file of the ancestor walk.
#include "chart/work_file.h"

#include <string>

#include "platform/host_files.h"
#include "platform/text.h"

namespace zt::chart {

int WorkFile::Open() {
  CloseAndDelete();
  if (platform::FolderReadOnly(dos_.HostPath("."))) {
    std::string why;  // no folder of its own either: the open's error is what is told
    aside_ = platform::PrivateFolder::Make("zt-work-", why);
    if (!aside_) return platform::dos_error::kPathFileAccess;
  }
  int error = 0;
  file_ = Folder().Open(kWorkFileName, platform::OpenMode::kRandom, error);
  if (!file_) {
    aside_.reset();
    return error != 0 ? error : platform::dos_error::kPathFileAccess;
  }
  on_signal_ = std::make_unique<platform::RemovedOnSignal>(Folder().HostPath(kWorkFileName));
  return 0;
}

int WorkFile::Write(std::int64_t k, std::int32_t code, std::int32_t number) {
  if (!file_) return platform::dos_error::kBadFileMode;
  std::string record = FitWidth(std::to_string(code), kCodeWidth);
  const std::string digits = std::to_string(number);
  record += std::string(kNumberWidth - std::min<int>(kNumberWidth, digits.size()), ' ') + digits;
  return file_->Write(platform::RecordOffset(kRecordLength, k), record);
}

int WorkFile::Read(std::int64_t k, std::int32_t& code, std::int32_t& number) {
  code = number = 0;
  if (!file_) return platform::dos_error::kBadFileMode;
  std::string record;
  const int error = file_->Read(platform::RecordOffset(kRecordLength, k), kRecordLength, record);
  if (error != 0) return error;
  code = WholeNumber(std::string_view(record).substr(0, kCodeWidth));
  number = WholeNumber(std::string_view(record).substr(kCodeWidth, kNumberWidth));
  return 0;
}

void WorkFile::CloseAndDelete() {
  if (file_) {
    (void)file_->Close();  // the work file is deleted next: nothing in it counts any more
    file_.reset();
  }
  if (Folder().FindFirst(kWorkFileName) == platform::find_result::kFound) {
    (void)Folder().Delete(kWorkFileName);  // a leftover is written over by the next chart
  }
  on_signal_.reset();
  aside_.reset();
}

}  // namespace zt::chart
