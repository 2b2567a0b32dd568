// Ctrl+C, termination and hang-up held pending while a long job (an import) runs. The job
// polls for them between steps and stops cleanly, leaving what it writes as it was; a signal
// delivered at once would end the program with its work half done.
#pragma once

#include <memory>

namespace zt::platform {

class HeldInterrupts {
 public:
  // Holds SIGINT, SIGTERM and SIGHUP pending, and turns a file-size limit into a failed write
  // the job reports instead of a silent death.
  HeldInterrupts();
  // Gives the signals back; one that arrived meanwhile has been answered by the job's own
  // stop, so it is taken off rather than delivered.
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  // Whether one of the held signals has arrived: the job's cancel test.
  static bool Arrived();

 private:
  struct Saved;  // the signal mask and the file-size action as they were
  std::unique_ptr<Saved> saved_;
};

}  // namespace zt::platform
