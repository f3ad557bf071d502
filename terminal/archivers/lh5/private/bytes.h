#pragma once
// Unaligned loads and the length of a common prefix, for the match finders.

#include <bit>
#include <cstdint>
#include <cstring>

namespace lh5::detail {

inline std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t prefix3(const std::uint8_t* p) {
    return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// Length of the common prefix of a and b, at most `limit`.
inline unsigned common_length(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<unsigned>(std::countr_zero(diff)) / 8;
            } else {
                return n + static_cast<unsigned>(std::countl_zero(diff)) / 8;
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

} // namespace lh5::detail
