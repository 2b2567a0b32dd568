// The files and folders removed on a fatal signal: a few fixed slots that a signal handler can
// read without locks or allocation.
#include "platform/signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace zt::platform {
namespace {

constexpr int kSlots = 8;
constexpr std::size_t kPathMax = 4096;

// A slot is claimed (0 -> 1), filled, then published (1 -> 2); the handler reads only
// published slots.
struct Slot {
  std::atomic<int> state{0};
  SignalRemoval what = SignalRemoval::kFile;
  char path[kPathMax] = {};
};
std::array<Slot, kSlots> g_slots;  // NOLINT: reachable from signal handlers by necessity

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the folder of its files (and empty subfolders), then removes it. The folder is ours
// and private: a link in it is removed, never followed. Entries are read again from the start
// after each pass that removed something, as a folder read while it shrinks may skip some.
void RemoveFolder(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(alignof(dirent64)) char buffer[2048];
    for (int pass = 0; pass < 8; ++pass) {
      bool removed = false;
      if (lseek(fd, 0, SEEK_SET) != 0) break;
      ssize_t n = 0;
      while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
          at += entry->d_reclen;
          if (IsDots(entry->d_name)) continue;
          if (unlinkat(fd, entry->d_name, 0) == 0 ||
              unlinkat(fd, entry->d_name, AT_REMOVEDIR) == 0) {
            removed = true;
          }
        }
      }
      if (!removed) break;
    }
    close(fd);
  }
  (void)rmdir(path);  // a dying process can do no more
}

void OnTermination(int signal_number) {
  RemoveFilesLeftBySignal();
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // delivered when the handler returns (the signal is blocked here)
}

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kTerminationSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(std::string_view host_path, SignalRemoval what) {
  if (host_path.empty() || host_path.size() >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[static_cast<std::size_t>(i)];
    int free = 0;
    if (!slot.state.compare_exchange_strong(free, 1)) continue;
    slot.what = what;
    std::memcpy(slot.path, host_path.data(), host_path.size());
    slot.path[host_path.size()] = '\0';
    slot.state = 2;
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state = 0;
}

void RemoveFilesLeftBySignal() {
  // Files first: a registered file may lie in a registered folder.
  for (Slot& slot : g_slots) {
    if (slot.state.load() == 2 && slot.what == SignalRemoval::kFile) (void)unlink(slot.path);
  }
  for (Slot& slot : g_slots) {
    if (slot.state.load() == 2 && slot.what == SignalRemoval::kFolder) RemoveFolder(slot.path);
  }
}

TerminationSignalsHeld::TerminationSignalsHeld() {
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int AwaitTerminationSignal() {
  const sigset_t set = TerminationSet();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  return signal;
}

void SendTerminationToThisProcess() {
  kill(getpid(), SIGTERM);
}

RemoveOnTermination::RemoveOnTermination() {
  struct sigaction action {};
  action.sa_handler = OnTermination;
  action.sa_mask = TerminationSet();  // one removal at a time
  for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
    sigaction(kTerminationSignals[i], nullptr, &old_[i]);
    if (old_[i].sa_handler == SIG_IGN) continue;
    sigaction(kTerminationSignals[i], &action, nullptr);
  }
}

RemoveOnTermination::~RemoveOnTermination() {
  for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
    sigaction(kTerminationSignals[i], &old_[i], nullptr);
  }
}

}  // namespace zt::platform
