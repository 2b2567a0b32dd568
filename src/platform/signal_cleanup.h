// Files and folders that a fatal signal must not leave behind (a chart's work file, a file
// written aside before it is renamed into place, a private temporary folder): registered while
// they exist, removed by the fatal-signal handler before the program ends.
#pragma once

#include <signal.h>

#include <array>
#include <string_view>

namespace zt::platform {

// What a registration removes: one file, or one folder with the files in it (a private folder
// of a few files; anything deeper than one level is left).
enum class SignalRemoval { kFile, kFolder };

// Holds one host path for removal on a fatal signal while the object lives. An empty path,
// one too long to keep, or one more than the few slots holds is simply not registered.
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(std::string_view host_path, SignalRemoval what = SignalRemoval::kFile);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
  bool Registered() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// Removes every registered file, then every registered folder with what it holds.
// Async-signal-safe (open, getdents64, unlinkat, rmdir only); for the signal handler.
void RemoveFilesLeftBySignal();

// The signals that end a program from outside: TERM, INT, QUIT and HUP.
inline constexpr std::array<int, 4> kTerminationSignals = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};

// Holds the termination signals back in this thread while the object lives, so that a file
// made and then registered in that time is never left between the two: a signal that comes
// meanwhile is delivered when the object goes, and finds the file registered.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

// For a program that ends on a termination signal in its own time (a server finishing the
// answers it is sending): waits, in a thread that holds the signals back as every thread of
// the program does (a TerminationSignalsHeld made before they start), until one comes; and
// wakes such a waiter from inside the program, as the signal would.
int AwaitTerminationSignal();
void SendTerminationToThisProcess();

// For a program without a terminal session (which has handlers of its own): while the object
// lives, a termination signal removes what is registered, then ends the program as the signal
// would have. A signal ignored when the object is made (nohup, a background job's INT and
// QUIT) stays ignored. One at a time.
class RemoveOnTermination {
 public:
  RemoveOnTermination();
  ~RemoveOnTermination();
  RemoveOnTermination(const RemoveOnTermination&) = delete;
  RemoveOnTermination& operator=(const RemoveOnTermination&) = delete;

 private:
  std::array<struct sigaction, kTerminationSignals.size()> old_{};
};

}  // namespace zt::platform
