// The C library's heap as a long-running server needs it kept.
#include "platform/host_memory.h"

#include <malloc.h>

namespace zt::platform {

void BoundHeaps(int most) {
  (void)mallopt(M_ARENA_MAX, most);
}

void ReturnFreedMemory() {
  (void)malloc_trim(0);
}

}  // namespace zt::platform
