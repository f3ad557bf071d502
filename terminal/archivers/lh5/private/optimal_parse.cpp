#include "lh5/private/optimal_parse.h"

#include <algorithm>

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
    m_price.assign(count + 1, UINT32_MAX);
    m_step.resize(count + 1);
    m_price[0] = 0;
    std::uint32_t* const price = m_price.data();
    Token* const step = m_step.data();
    const std::uint32_t* const literal = prices.literal.data();
    const std::uint32_t* const length_price = prices.literal.data() + 253;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t here = price[i];
        const std::uint32_t lit = here + literal[data[i]];
        if (lit < price[i + 1]) {
            price[i + 1] = lit;
            step[i + 1] = literal_token(data[i]);
        }
        unsigned shorter = kMinMatch - 1;
        const std::uint32_t room = count - i;
        for (std::uint32_t k = starts[i]; k < starts[i + 1] && shorter < room; ++k) {
            const Match m = matches[k];
            const std::uint32_t base = here + prices.position[offset_symbol(m.offset)];
            std::uint32_t* const to = price + i;
            Token* const to_step = step + i;
            const Token offset = m.offset;
            const unsigned longest = std::min<unsigned>(m.length, room);
            // The lengths of a long match between its first few and its
            // last few are left out: their ends are reached as cheaply (or
            // nearly) by the same match from the positions after this one.
            const unsigned gap_from = std::max(shorter, m_full_lengths) + 1;
            const unsigned gap_to = longest > m_end_lengths ? longest - m_end_lengths : 0;
            const auto relax = [&](unsigned from, unsigned to_length) {
                for (unsigned l = from; l <= to_length; ++l) {
                    const std::uint32_t c = base + length_price[l];
                    if (c < to[l]) {
                        to[l] = c;
                        to_step[l] = (static_cast<Token>(l + 253) << 16) | offset;
                    }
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
        const Token t = step[at];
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
    return price[count];
}

} // namespace lh5::detail
