// Ctrl+C, termination and hang-up held pending while an import runs. The import polls for them
// between reads and stops cleanly, leaving the data folder as it was; a signal delivered at once
// would end the program with a work folder half built.
#pragma once

#include <signal.h>

namespace zt::gedcom {

class HeldInterrupts {
 public:
  // Holds SIGINT, SIGTERM and SIGHUP pending, and turns a file-size limit into a failed write
  // the import reports instead of a silent death.
  HeldInterrupts();
  // Gives the signals back; one that arrived meanwhile has been answered by the import's own
  // stop, so it is taken off rather than delivered.
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  // Whether one of the held signals has arrived: the import's cancel test.
  static bool Arrived();

 private:
  sigset_t old_mask_;
  struct sigaction old_xfsz_;
};

}  // namespace zt::gedcom
