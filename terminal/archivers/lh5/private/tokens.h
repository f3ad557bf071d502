#pragma once
// A parsed token: the symbol of the literal/length tree in the high half
// (0-255 a literal byte, 256-509 a match of length symbol - 253) and, for
// matches, the offset (distance - 1) in the low half.

#include <bit>
#include <cstdint>

namespace lh5::detail {

inline constexpr unsigned kLiteralSymbols = 510;    // NC
inline constexpr unsigned kPositionSymbols = 14;    // NP of -lh5-: offset bit lengths 0-13
inline constexpr unsigned kMaxPositionSymbols = 17; // NP of -lh7-: 0-16
inline constexpr unsigned kLengthSymbols = 19; // NT: code lengths 0-16 and three zero-run codes
inline constexpr unsigned kMaxCodeBits = 16;

using Token = std::uint32_t;

constexpr Token literal_token(std::uint8_t byte) {
    return static_cast<Token>(byte) << 16;
}
constexpr Token match_token(unsigned length, unsigned distance) {
    return (static_cast<Token>(length + 253) << 16) | static_cast<Token>(distance - 1);
}
constexpr unsigned token_symbol(Token t) {
    return t >> 16;
}
constexpr unsigned token_offset(Token t) {
    return t & 0xFFFFU;
}

// What the methods' blocks differ in: the position tree's symbols, and the
// bits of its symbol count (NP, PBIT).
struct BlockFormat {
    unsigned position_symbols = kPositionSymbols;
    unsigned position_count_bits = 4;
};

// The format of a dictionary of 2^bits bytes (13: -lh5-, 15: -lh6-, 16: -lh7-).
constexpr BlockFormat block_format(unsigned dictionary_bits) {
    return dictionary_bits <= 13 ? BlockFormat{} : BlockFormat{dictionary_bits + 1, 5};
}

// Bit length of an offset: the position tree's symbol.
constexpr unsigned offset_symbol(unsigned offset) {
    // As bit_width(offset), from a value that is never 0: no test for it.
    return static_cast<unsigned>(std::bit_width(2 * offset + 1)) - 1;
}

// Estimated bits of each symbol, from the trees of the latest block: what a
// short match costs against the literals it would replace.
struct CostModel {
    std::uint8_t literal[kLiteralSymbols];
    std::uint8_t position[kPositionSymbols];

    CostModel() {
        for (unsigned s = 0; s < kLiteralSymbols; ++s) {
            literal[s] = s < 256 ? 6 : 7;
        }
        for (unsigned p = 0; p < kPositionSymbols; ++p) {
            position[p] = 4;
        }
    }
    unsigned match_bits(unsigned length, unsigned offset) const {
        const unsigned p = offset_symbol(offset);
        return literal[length + 253] + position[p] + (p > 1 ? p - 1 : 0);
    }
};

} // namespace lh5::detail
