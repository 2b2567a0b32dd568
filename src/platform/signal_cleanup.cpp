// The files removed on a fatal signal: a few fixed slots that a signal handler can read
// without locks or allocation.
#include "platform/signal_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace zt::platform {
namespace {

constexpr int kSlots = 4;
constexpr std::size_t kPathMax = 4096;

// A slot is claimed (0 -> 1), filled, then published (1 -> 2); the handler reads only
// published slots.
struct Slot {
  std::atomic<int> state{0};
  char path[kPathMax] = {};
};
std::array<Slot, kSlots> g_slots;  // NOLINT: reachable from signal handlers by necessity

}  // namespace

RemovedOnSignal::RemovedOnSignal(std::string_view host_path) {
  if (host_path.empty() || host_path.size() >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[static_cast<std::size_t>(i)];
    int free = 0;
    if (!slot.state.compare_exchange_strong(free, 1)) continue;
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
  // Files first, whatever slot they hold: a folder can go only once it is empty. unlink
  // refuses a folder and rmdir a file, so neither pass needs to know which is which.
  for (Slot& slot : g_slots) {
    if (slot.state.load() == 2) (void)unlink(slot.path);  // a dying process can do no more
  }
  for (Slot& slot : g_slots) {
    if (slot.state.load() == 2) (void)rmdir(slot.path);
  }
}

}  // namespace zt::platform
