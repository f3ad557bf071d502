#include "lh5/private/optimal_parse.h"

#include <algorithm>
#include <cstdint>

namespace lh5::detail {

namespace {

constexpr unsigned kMinMatch = 3;

// Offset bits that follow position symbol p (the top bit is implied).
constexpr std::uint32_t extra_bits(unsigned p) {
    return p > 1 ? p - 1 : 0;
}

template <std::size_t N>
void price_tree(const Tree& tree, std::array<std::uint32_t, N>& out) {
    if (tree.is_single) {
        // One symbol: sent in the tables, none in the codes.
        for (unsigned s = 0; s < N; ++s) {
            out[s] = s == tree.single ? 0 : 4;
        }
        return;
    }
    const std::uint8_t longest = *std::max_element(tree.lengths.begin(), tree.lengths.begin() + N);
    for (unsigned s = 0; s < N; ++s) {
        out[s] = tree.lengths[s] != 0 ? tree.lengths[s] : longest + 1U;
    }
}

} // namespace

Prices::Prices() {
    for (unsigned s = 0; s < kLiteralSymbols; ++s) {
        literal[s] = s < 256 ? 6 : 7;
    }
    for (unsigned p = 0; p < kMaxPositionSymbols; ++p) {
        position[p] = 4 + extra_bits(p);
    }
}

Prices::Prices(const BlockPlan& plan) {
    price_tree(plan.literal, literal);
    price_tree(plan.position, position);
    for (unsigned p = 0; p < kMaxPositionSymbols; ++p) {
        position[p] += extra_bits(p);
    }
}

std::uint64_t OptimalParser::parse(const std::uint8_t* data, std::uint32_t count,
                                   const std::uint32_t* starts, const Match* matches,
                                   const Prices& prices, std::vector<Token>& out,
                                   SymbolFrequencies& freq) {
    // Each position's cheapest way in: its price in the high half, the token
    // that reaches it so in the low half, inverted, so that one comparison
    // keeps the cheaper without a branch and, of equal prices, the longer
    // match (fewer tokens). Prices stay far below 2^31.
    m_best.assign(count + 1, INT64_MAX);
    m_best[0] = 0;
    std::uint64_t* const best = m_best.data();
    const std::uint32_t* const literal = prices.literal.data();
    const std::uint32_t* const length_price = prices.literal.data() + 253;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t here = best[i] >> 32;
        const std::uint64_t lit =
            ((here + literal[data[i]]) << 32) | static_cast<Token>(~literal_token(data[i]));
        best[i + 1] = std::min(best[i + 1], lit);
        unsigned shorter = kMinMatch - 1;
        const std::uint32_t room = count - i;
        for (std::uint32_t k = starts[i]; k < starts[i + 1] && shorter < room; ++k) {
            const Match m = matches[k];
            // The price and (inverted) token of length 0 at this distance:
            // each length adds its own price and takes its symbol off.
            const std::uint64_t base = ((here + prices.position[offset_symbol(m.offset)]) << 32) |
                                       static_cast<Token>(~((Token{253} << 16) | m.offset));
            std::uint64_t* const to = best + i;
            const unsigned longest = std::min<unsigned>(m.length, room);
            // The lengths of a long match between its first few and its
            // last few are left out: their ends are reached as cheaply (or
            // nearly) by the same match from the positions after this one.
            const unsigned gap_from = std::max(shorter, m_full_lengths) + 1;
            const unsigned gap_to = longest > m_end_lengths ? longest - m_end_lengths : 0;
            const auto relax = [&](unsigned from, unsigned to_length) {
                for (unsigned l = from; l <= to_length; ++l) {
                    const std::uint64_t c = base +
                                            (static_cast<std::uint64_t>(length_price[l]) << 32) -
                                            (static_cast<std::uint64_t>(l) << 16);
                    to[l] = std::min(to[l], c);
                }
            };
            if (gap_from <= gap_to) {
                relax(shorter + 1, gap_from - 1);
                relax(gap_to + 1, longest);
            } else {
                relax(shorter + 1, longest);
            }
            shorter = m.length;
        }
    }
    // Back from the end: the tokens in reverse, then turned round.
    const std::size_t first = out.size();
    for (std::uint32_t at = count; at > 0;) {
        const auto t = static_cast<Token>(~best[at]);
        out.push_back(t);
        const unsigned s = token_symbol(t);
        ++freq.literal[s];
        if (s >= 256) {
            ++freq.position[offset_symbol(token_offset(t))];
            at -= s - 253;
        } else {
            at -= 1;
        }
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    return best[count] >> 32;
}

} // namespace lh5::detail
