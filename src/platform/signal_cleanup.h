// Files that a fatal signal must not leave behind (a chart's work file, a private folder):
// registered while they exist, removed by the fatal-signal handler before the program ends.
#pragma once

#include <string_view>

namespace zt::platform {

// Holds one host path for removal on a fatal signal while the object lives: a file, or a
// folder that is removed once the files registered in it are gone. An empty path,
// one too long to keep, or one more than the few slots holds is simply not registered.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(std::string_view host_path);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  bool Registered() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// Removes every registered file, then every registered folder left empty by that.
// Async-signal-safe (unlink and rmdir only); for the signal handler.
void RemoveFilesLeftBySignal();

}  // namespace zt::platform
