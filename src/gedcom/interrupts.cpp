/*
 * Blocks SIGINT, SIGTERM and SIGHUP for an object's lifetime, so that work in progress can ask for
 * them instead of being ended midway.
 */
#include "gedcom/interrupts.h"

namespace zt::gedcom {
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

HeldInterrupts::HeldInterrupts() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old_xfsz_);
  const sigset_t held = HeldSet();
  sigprocmask(SIG_BLOCK, &held, &old_mask_);
}

HeldInterrupts::~HeldInterrupts() {
  const sigset_t held = HeldSet();
  const timespec now = {0, 0};
  // Pending signals are taken off first: once unblocked, they would be delivered and by default
  // end the process.
  while (sigtimedwait(&held, nullptr, &now) > 0) {
  }
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  sigaction(SIGXFSZ, &old_xfsz_, nullptr);
}

bool HeldInterrupts::Arrived() {
  sigset_t pending;
  sigpending(&pending);
  // Looking does not consume the signal, so later calls still see it.
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

}  // namespace zt::gedcom
