// The C library's heap as a long-running server needs it kept.
#include "platform/host_memory.h"

#include <malloc.h>

namespace zt::platform {

void BoundHeaps(int most) {
  (void)mallopt(M_ARENA_MAX, most);
}

}  // namespace zt::platform
