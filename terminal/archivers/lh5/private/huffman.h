#pragma once
// Code lengths of a Huffman code limited to 16 bits, and the canonical codes
// the decoder rebuilds from the lengths alone (shorter codes first, equal
// lengths in symbol order).

#include <cstdint>
#include <span>

namespace lh5::detail {

// Fills `lengths` (one per symbol) for the frequencies in `freq`. Returns
// the number of symbols used. With fewer than two, every length is 0 and
// the block says the single symbol (if any) instead of a tree.
unsigned build_lengths(std::span<const std::uint32_t> freq, std::span<std::uint8_t> lengths,
                       unsigned max_bits);

// Canonical codes for `lengths` (a complete code).
void build_codes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

} // namespace lh5::detail
