/*
 * Blocks three stop signals and ignores SIGXFSZ while a HeldInterrupts object lives; the job polls
 * Arrived(), and the destructor discards what is pending, then restores the saved state.
 */
#include "platform/held_interrupts.h"

#include <signal.h>

namespace zt::platform {
namespace {

sigset_t HeldSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

struct HeldInterrupts::Saved {
  sigset_t mask;
  struct sigaction xfsz;
};

HeldInterrupts::HeldInterrupts() : saved_(std::make_unique<Saved>()) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_->xfsz);
  const sigset_t held = HeldSet();
  sigprocmask(SIG_BLOCK, &held, &saved_->mask);
}

HeldInterrupts::~HeldInterrupts() {
  const sigset_t held = HeldSet();
  const timespec now = {0, 0};
  // The zero timeout takes pending signals without waiting. This must precede restoring the mask,
  // or they would be delivered then.
  while (sigtimedwait(&held, nullptr, &now) > 0) {
  }
  sigprocmask(SIG_SETMASK, &saved_->mask, nullptr);
  sigaction(SIGXFSZ, &saved_->xfsz, nullptr);
}

bool HeldInterrupts::Arrived() {
  sigset_t pending;
  sigpending(&pending);
  // sigpending only looks, so the answer stays true until the destructor takes the signal.
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

}  // namespace zt::platform
