#include "lh5/private/block_writer.h"

#include "lh5/private/huffman.h"

#include <algorithm>

namespace lh5::detail {

namespace {

constexpr unsigned kLengthCountBits = 5;  // TBIT
constexpr unsigned kLiteralCountBits = 9; // CBIT
constexpr unsigned kZeroRunSpecial = 3;   // after the third code length, a 2-bit zero run

// Count of leading entries up to the last nonzero length.
unsigned used_span(std::span<const std::uint8_t> lengths) {
    auto n = static_cast<unsigned>(lengths.size());
    while (n > 0 && lengths[n - 1] == 0) {
        --n;
    }
    return n;
}

void make_tree(std::span<const std::uint32_t> freq, Tree& tree) {
    const auto n = freq.size();
    const unsigned used =
        build_lengths(freq, std::span<std::uint8_t>(tree.lengths.data(), n), kMaxCodeBits);
    tree.is_single = used < 2;
    tree.single = 0;
    if (tree.is_single) {
        for (unsigned s = 0; s < n; ++s) {
            if (freq[s] != 0) {
                tree.single = s;
            }
        }
    }
}

// The codes, when the block is written (most plans are only compared).
void make_codes(Tree& tree, std::size_t symbols) {
    if (!tree.is_single) {
        build_codes(std::span<const std::uint8_t>(tree.lengths.data(), symbols),
                    std::span<std::uint16_t>(tree.codes.data(), symbols));
    }
}

// The literal and length trees are always sent as trees of at least three
// entries: decoders refuse the one-symbol form there, and shorter trees.
// Extra symbols, never used, make one (apart from the used one, so that the
// code lengths do not all code alike).
void make_full_tree(std::span<const std::uint32_t> freq, Tree& tree) {
    make_tree(freq, tree);
    const std::span<const std::uint8_t> lengths(tree.lengths.data(), freq.size());
    if (!tree.is_single && used_span(lengths) >= 3) {
        return;
    }
    std::array<std::uint32_t, kLiteralSymbols> padded{};
    std::copy(freq.begin(), freq.end(), padded.begin());
    if (tree.is_single) {
        const unsigned s = tree.single;
        padded[s] = std::max<std::uint32_t>(padded[s], 1);
        padded[s >= 2 ? 0 : s + 2] = 1;
    } else {
        padded[2] = 1;
    }
    make_tree(std::span<const std::uint32_t>(padded.data(), freq.size()), tree);
}

// Visits the runs of the literal tree's code lengths as they are coded with
// the length tree: emit(symbol, extra_bits, extra_value).
template <typename Emit>
void walk_literal_lengths(const Tree& literal, Emit emit) {
    const std::span<const std::uint8_t> lengths(literal.lengths.data(), kLiteralSymbols);
    const unsigned n = used_span(lengths);
    unsigned i = 0;
    while (i < n) {
        const unsigned k = lengths[i++];
        if (k != 0) {
            emit(k + 2, 0U, 0U);
            continue;
        }
        unsigned run = 1;
        while (i < n && lengths[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (unsigned r = 0; r < run; ++r) {
                emit(0U, 0U, 0U);
            }
        } else if (run <= 18) {
            emit(1U, 4U, run - 3);
        } else if (run == 19) {
            emit(0U, 0U, 0U);
            emit(1U, 4U, 15U);
        } else {
            emit(2U, kLiteralCountBits, run - 20);
        }
    }
}

// Bits of one code length in the 3-bit-or-unary form.
constexpr unsigned length_field_bits(unsigned k) {
    return k <= 6 ? 3 : k - 3;
}

std::uint64_t small_tree_bits(const Tree& tree, unsigned symbols, unsigned count_bits,
                              bool special) {
    if (tree.is_single) {
        return 2ULL * count_bits;
    }
    const std::span<const std::uint8_t> lengths(tree.lengths.data(), symbols);
    const unsigned n = used_span(lengths);
    std::uint64_t bits = count_bits;
    for (unsigned i = 0; i < n;) {
        bits += length_field_bits(lengths[i++]);
        if (special && i == kZeroRunSpecial) {
            bits += 2;
            while (i < 6 && i < n && lengths[i] == 0) {
                ++i;
            }
        }
    }
    return bits;
}

void write_small_tree(const Tree& tree, unsigned symbols, unsigned count_bits, bool special,
                      BitWriter& out) {
    if (tree.is_single) {
        out.put(count_bits, 0);
        out.put(count_bits, tree.single);
        return;
    }
    const std::span<const std::uint8_t> lengths(tree.lengths.data(), symbols);
    const unsigned n = used_span(lengths);
    out.put(count_bits, n);
    for (unsigned i = 0; i < n;) {
        const unsigned k = lengths[i++];
        if (k <= 6) {
            out.put(3, k);
        } else {
            out.put(k - 3, (1U << (k - 3)) - 2);
        }
        if (special && i == kZeroRunSpecial) {
            const unsigned from = i;
            while (i < 6 && i < n && lengths[i] == 0) {
                ++i;
            }
            out.put(2, i - from);
        }
    }
}

} // namespace

void SymbolFrequencies::add(const SymbolFrequencies& other) {
    for (unsigned s = 0; s < kLiteralSymbols; ++s) {
        literal[s] += other.literal[s];
    }
    for (unsigned s = 0; s < kMaxPositionSymbols; ++s) {
        position[s] += other.position[s];
    }
}

void plan_block(const SymbolFrequencies& freq, BlockPlan& plan, BlockFormat format) {
    plan.format = format;
    const unsigned np = format.position_symbols;
    make_full_tree(freq.literal, plan.literal);
    make_tree(std::span<const std::uint32_t>(freq.position.data(), np), plan.position);

    std::array<std::uint32_t, kLengthSymbols> length_freq{};
    walk_literal_lengths(plan.literal, [&](unsigned s, unsigned, unsigned) { ++length_freq[s]; });
    make_full_tree(length_freq, plan.length);

    std::uint64_t bits = 16; // token count
    bits += small_tree_bits(plan.length, kLengthSymbols, kLengthCountBits, true);
    bits += kLiteralCountBits;
    const Tree& t = plan.length;
    walk_literal_lengths(
        plan.literal, [&](unsigned s, unsigned extra, unsigned) { bits += t.lengths[s] + extra; });
    for (unsigned s = 0; s < kLiteralSymbols; ++s) {
        bits += static_cast<std::uint64_t>(freq.literal[s]) * plan.literal.lengths[s];
    }
    bits += small_tree_bits(plan.position, np, format.position_count_bits, false);
    for (unsigned p = 0; p < np; ++p) {
        const unsigned code = plan.position.is_single ? 0U : plan.position.lengths[p];
        const unsigned extra = p > 1 ? p - 1 : 0;
        bits += static_cast<std::uint64_t>(freq.position[p]) * (code + extra);
    }
    plan.bits = bits;
}

void write_block(BlockPlan& plan, std::span<const Token> tokens, BitWriter& out) {
    make_codes(plan.length, kLengthSymbols);
    make_codes(plan.literal, kLiteralSymbols);
    const unsigned np = plan.format.position_symbols;
    make_codes(plan.position, np);
    out.put(16, static_cast<std::uint32_t>(tokens.size()));
    write_small_tree(plan.length, kLengthSymbols, kLengthCountBits, true, out);
    const std::span<const std::uint8_t> lengths(plan.literal.lengths.data(), kLiteralSymbols);
    out.put(kLiteralCountBits, used_span(lengths));
    const Tree& t = plan.length;
    walk_literal_lengths(plan.literal, [&](unsigned s, unsigned extra, unsigned value) {
        out.put(t.lengths[s], t.codes[s]);
        if (extra != 0) {
            out.put(extra, value);
        }
    });
    write_small_tree(plan.position, np, plan.format.position_count_bits, false, out);

    // Codes and their lengths side by side, one load a symbol; a position
    // symbol's code comes shifted to make room for the offset's extra bits.
    std::array<std::uint32_t, kLiteralSymbols> literal_code;
    for (unsigned s = 0; s < kLiteralSymbols; ++s) {
        literal_code[s] =
            (static_cast<std::uint32_t>(plan.literal.codes[s]) << 8) | plan.literal.lengths[s];
    }
    std::array<std::uint32_t, kMaxPositionSymbols> position_code{};
    std::array<std::uint8_t, kMaxPositionSymbols> position_bits{};
    const Tree& p = plan.position;
    for (unsigned ps = 0; ps < np; ++ps) {
        const unsigned extra = ps > 1 ? ps - 1 : 0;
        position_code[ps] = (p.is_single ? 0U : static_cast<std::uint32_t>(p.codes[ps])) << extra;
        position_bits[ps] = static_cast<std::uint8_t>((p.is_single ? 0U : p.lengths[ps]) + extra);
    }
    // A token takes at most 16 + 16 + 12 bits: six bytes.
    constexpr std::size_t kTokenBytes = 6;
    constexpr std::size_t kBatch = BitWriter::kRoomBytes / kTokenBytes;
    for (std::size_t i = 0; i < tokens.size();) {
        const std::size_t end = std::min(tokens.size(), i + kBatch);
        BitWriter::Cursor c = out.open((end - i) * kTokenBytes);
        for (; i < end; ++i) {
            const Token tok = tokens[i];
            const unsigned s = token_symbol(tok);
            const std::uint32_t code = literal_code[s];
            // A literal's offset half is 0; its position part is masked off
            // rather than skipped: no branch to mispredict.
            const unsigned offset = token_offset(tok);
            const unsigned ps = offset_symbol(offset);
            // The offset's bits below its top bit (none for 0 and 1).
            const std::uint32_t extra = offset & (((1U << ps) >> 1) - 1U);
            const std::uint32_t mask = 0U - (s >> 8); // s < 512
            const unsigned position_count = position_bits[ps] & mask;
            const std::uint64_t both = (static_cast<std::uint64_t>(code >> 8) << position_count) |
                                       ((position_code[ps] | extra) & mask);
            BitWriter::put(c, (code & 0xFFU) + position_count, both);
            BitWriter::flush(c);
        }
        out.close(c);
    }
}

} // namespace lh5::detail
