// The C library's heap as a long-running server needs it kept.
#pragma once

namespace zt::platform {

// Bounds the heaps the allocator keeps to most: without a bound it gives each thread that
// allocates at once a heap of its own, and a server of many workers grows on memory those
// heaps hold free. (Giving freed memory back after each request instead costs every thread
// of the process a flush of its page tables: it halved the charts a server draws.)
void BoundHeaps(int most);

}  // namespace zt::platform
