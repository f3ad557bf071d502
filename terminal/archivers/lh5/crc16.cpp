/*
 * Takes sixteen bytes a step by table lookup and the remainder one at a time. The tables are built
 * at compile time, and the returned value can be passed back in to continue over the next piece.
 */
#include "lh5/crc16.h"

#include <array>

namespace lh5 {

namespace {

// Sixteen tables let the loop take sixteen bytes a step.
using Tables = std::array<std::array<std::uint16_t, 256>, 16>;

// Table 0 holds the CRC of a single byte, worked out bit by bit: entry 1 comes to 0xC0C1.
constexpr Tables make_tables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? (c >> 1) ^ 0xA001U : c >> 1;
        }
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    // Table k holds the CRC of a byte followed by k zero bytes, each made from table k - 1 by one
    // more zero byte.
    for (unsigned i = 0; i < 256; ++i) {
        for (std::size_t k = 1; k < 16; ++k) {
            const unsigned prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFFU]);
        }
    }
    return t;
}

constexpr Tables kTables = make_tables();

} // namespace

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc) {
    unsigned c = crc;
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    while (n >= 16) {
        // The running CRC reaches only the first two bytes, low half first. p[0] has fifteen bytes
        // after it and so uses table 15, down to p[15] with table 0.
        c ^= static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
        c = kTables[15][c & 0xFFU] ^ kTables[14][c >> 8] ^ kTables[13][p[2]] ^ kTables[12][p[3]] ^
            kTables[11][p[4]] ^ kTables[10][p[5]] ^ kTables[9][p[6]] ^ kTables[8][p[7]] ^
            kTables[7][p[8]] ^ kTables[6][p[9]] ^ kTables[5][p[10]] ^ kTables[4][p[11]] ^
            kTables[3][p[12]] ^ kTables[2][p[13]] ^ kTables[1][p[14]] ^ kTables[0][p[15]];
        p += 16;
        n -= 16;
    }
    while (n-- > 0) {
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFFU];
    }
    return static_cast<std::uint16_t>(c);
}

} // namespace lh5
