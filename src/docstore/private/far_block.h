#pragma once
// The store's working lists: single DOS memory blocks that grow and shrink.
// Blocks handed to callers are released by them with
// storage::release_far_block.

#include <cstdint>

namespace docstore::detail {

// A block of at least `bytes` bytes (at least one paragraph); null when DOS
// has no memory for it.
void* allocate_block(std::uint32_t bytes);
// Frees `*block` when it is not null and clears the pointer.
void release_block(void** block);
template <class T>
void release_block(T** block) {
    void* p = *block;
    release_block(&p);
    *block = static_cast<T*>(p);
}
// Shrinks the block to `bytes`; the old block stays as it is when DOS
// refuses.
void shrink_block(void* block, std::uint32_t bytes);

// A list that grows by whole elements, keeping its contents. Growth asks
// DOS for a few elements more than needed, so that one new name does not
// cost a copy of the whole list each time.
struct GrowList {
    void* block = nullptr;
    std::uint32_t bytes = 0;    // bytes in use
    std::uint32_t capacity = 0; // bytes the block holds
};
// Makes room for `more` bytes past `bytes`; false when DOS refuses (the
// list stays as it was).
bool grow_list(GrowList& list, std::uint32_t more);
void release_list(GrowList& list);

} // namespace docstore::detail
