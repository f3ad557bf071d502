/*
 * Fields are built and split by shifts on single bytes, so neither the host's byte order nor the
 * buffer's alignment matters. The wider calls are made of the 16-bit ones, low half first. The
 * read and write calls check no length: the caller must provide all the bytes from `at`.
 */
#pragma once
// Little-endian 16-, 32- and 64-bit fields in byte buffers, the byte order of
// every DOS-side record the terminal reads or writes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace terminal::bytes {

constexpr std::uint16_t read_le16(const std::uint8_t* at) {
    // Bytes 34 12 give 0x34 | 0x1200 = 0x1234.
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

constexpr std::uint32_t read_le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(read_le16(at)) |
           (static_cast<std::uint32_t>(read_le16(at + 2)) << 16);
}

constexpr std::uint64_t read_le64(const std::uint8_t* at) {
    return static_cast<std::uint64_t>(read_le32(at)) |
           (static_cast<std::uint64_t>(read_le32(at + 4)) << 32);
}

constexpr void write_le16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFFU);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void write_le32(std::uint8_t* at, std::uint32_t value) {
    write_le16(at, static_cast<std::uint16_t>(value & 0xFFFFU));
    write_le16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void append_le16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    // Grown first, since the resize may move the buffer that data() then points into.
    out.resize(out.size() + 2);
    write_le16(out.data() + out.size() - 2, value);
}

inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    write_le32(out.data() + out.size() - 4, value);
}

} // namespace terminal::bytes
