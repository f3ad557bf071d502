#pragma once
// The archivers make and free the same large buffers for every member (the
// compressors' windows and tables). Left to its defaults the host's heap
// hands the freed top of the heap back to the system each time and takes it
// again for the next member, paying a page fault for every page it touches.

namespace terminal::archivers {

// Lets the heap keep a few MiB of freed memory for reuse; once per process.
void keep_freed_memory();

} // namespace terminal::archivers
