#pragma once

namespace varqo {

// Hands the memory that the allocator keeps after large buffers were freed
// back to the system, shortly after the first call of a burst: the C
// allocator's per-thread pools keep freed megabytes resident otherwise. Calls
// while one is pending join it. Never blocks its caller.
void give_back_freed_memory_soon();

}  // namespace varqo
