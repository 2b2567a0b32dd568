// The C library's heap as a long-running server needs it kept.
#pragma once

namespace zt::platform {

// Bounds the heaps the allocator keeps to most: without a bound it gives each thread that
// allocates at once a heap of its own, and a server of many workers grows without end on
// memory those heaps hold free.
void BoundHeaps(int most);

// Gives the memory freed since the last time back to the system (after a large chart, whose
// rows and text were freed, the heap keeps their pages).
void ReturnFreedMemory();

}  // namespace zt::platform
