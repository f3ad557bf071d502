/*
 * Gets, resizes and frees DOS memory blocks, and keeps growable lists in them. A list grows by the
 * first of three means that works: its spare capacity, a resize in place, or a move to a new
 * block. A move changes the block's address, so pointers into a list must be taken again after
 * growing.
 */
#include "docstore/private/far_block.h"

#include "docstore/private/bytes.h"
#include "platform/dos.h"
#include "storage/far_memory.h"

namespace docstore::detail {

namespace {
constexpr std::uint32_t kMaxParagraphs = 0xFFFF;
// Spare elements' worth of bytes a growing list asks for at once.
constexpr std::uint32_t kGrowthBytes = 512;

// DOS counts memory in 16-byte paragraphs: 16 bytes take 1, 17 bytes take 2.
std::uint32_t paragraphs_for(std::uint32_t bytes) {
    return bytes == 0 ? 1U : (bytes + 15U) / 16U;
}
} // namespace

void* allocate_block(std::uint32_t bytes) {
    // An empty list still gets a block of its own, so null always means
    // "no memory".
    return storage::allocate_far_block(bytes == 0 ? 1U : bytes);
}

void release_block(void** block) {
    storage::release_far_block(block);
}

void shrink_block(void* block, std::uint32_t bytes) {
    if (block != nullptr) {
        platform::dos().resize(block, static_cast<std::uint16_t>(paragraphs_for(bytes)));
    }
}

bool grow_list(GrowList& list, std::uint32_t more) {
    // The first test keeps the subtraction in the second from wrapping.
    if (more > kMaxParagraphs * 16U || list.bytes > kMaxParagraphs * 16U - more) {
        return false;
    }
    const std::uint32_t needed = list.bytes + more;
    if (list.block != nullptr && needed <= list.capacity) {
        list.bytes = needed;
        return true;
    }
    // With 100 bytes needed, 612 are asked for: 39 paragraphs, a capacity of 624.
    std::uint32_t wanted = needed + kGrowthBytes;
    if (wanted > kMaxParagraphs * 16U) {
        wanted = needed;
    }
    const std::uint32_t wanted_paragraphs = paragraphs_for(wanted);
    if (list.block != nullptr &&
        platform::dos().resize(list.block, static_cast<std::uint16_t>(wanted_paragraphs)) ==
            platform::dos_error::kNone) {
        list.capacity = wanted_paragraphs * 16U;
        list.bytes = needed;
        return true;
    }
    void* bigger = allocate_block(wanted);
    if (bigger == nullptr) {
        return false;
    }
    // The old block is freed only after its contents are copied; a refused allocation has already
    // returned with the list untouched.
    copy_bytes(bigger, list.block, list.bytes);
    release_block(&list.block);
    list.block = bigger;
    list.capacity = wanted_paragraphs * 16U;
    list.bytes = needed;
    return true;
}

void release_list(GrowList& list) {
    release_block(&list.block);
    list.bytes = 0;
    list.capacity = 0;
}

} // namespace docstore::detail
