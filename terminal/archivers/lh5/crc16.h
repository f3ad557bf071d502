#pragma once
// CRC-16 of LZH archives (polynomial 0xA001 reflected, start value 0). It
// guards each member's data and, in level 2 headers, the header itself.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lh5 {

// Continues `crc` over `data`; start with 0.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc = 0);

} // namespace lh5
