// The private folder of one batch chart: what the chart writes while it is drawn (the work
// file, a copy of an events file given by name) goes there, so that the working folder is only
// read.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/signal_cleanup.h"

namespace zt::render {

// A folder of its own in the host's temporary folder ($TMPDIR), zt-chart-XXXXXX, removed with
// what it holds when the object goes, and by a termination signal while it lives.
class TempFolder {
 public:
  // Throws ChartFailure when no folder can be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

  // Copies the host file source into the folder as name, read as a stream, so that a pipe
  // (--events <(...)) does as well as a file. False, with the reason, when it cannot be read
  // or is larger than kCopyLimit.
  [[nodiscard]] bool CopyIn(const std::string& source, std::string_view name,
                            std::string& why) const;
  static constexpr std::size_t kCopyLimit = 16u << 20;

 private:
  std::filesystem::path path_;
  std::unique_ptr<platform::RemovedOnSignal> on_signal_;
};

}  // namespace zt::render
