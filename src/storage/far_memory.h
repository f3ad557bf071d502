#pragma once
// Far memory blocks: DOS memory blocks the tool's working lists live in.
// A released block's pointer is cleared, so a second release does nothing.

#include <cstdint>

namespace storage {

// A block of at least `bytes` bytes; null when DOS has not enough memory.
void* allocate_far_block(std::uint32_t bytes);

// Frees the block `*block` points at (if any), hands its memory back to
// DOS and sets `*block` to null.
void release_far_block(void** block);

template <class T>
void release_far_block(T** block) {
    void* p = *block;
    release_far_block(&p);
    *block = static_cast<T*>(p);
}

} // namespace storage
