#include "archivers/private/heap.h"

#include <malloc.h>

namespace terminal::archivers {

namespace {

// Blocks up to this size come from the heap (the LH5 encoder's buffer among
// them); twice as much freed memory is kept. More than one member needs.
constexpr int kHeapBlockBytes = 4 << 20;

} // namespace

void keep_freed_memory() {
    static const bool done = [] {
        // Fixed thresholds stop the heap from moving its own, which it would
        // only do after the first large block had come and gone.
        mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * kHeapBlockBytes);
        return true;
    }();
    (void)done;
}

} // namespace terminal::archivers
