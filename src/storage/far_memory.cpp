#include "storage/far_memory.h"

#include "platform/dos.h"

namespace storage {

void* allocate_far_block(std::uint32_t bytes) {
    const std::uint32_t paragraphs = (bytes + 15U) / 16U;
    if (bytes == 0 || paragraphs > 0xFFFFU) {
        return nullptr;
    }
    void* block = nullptr;
    if (platform::dos().allocate(static_cast<std::uint16_t>(paragraphs), block) !=
        platform::dos_error::kNone) {
        return nullptr;
    }
    return block;
}

void release_far_block(void** block) {
    if (block == nullptr || *block == nullptr) {
        return;
    }
    // Each far block is a DOS block of its own, so freeing it hands its
    // memory straight back to DOS: there is no heap left to shrink.
    platform::dos().free(*block);
    *block = nullptr;
}

} // namespace storage
