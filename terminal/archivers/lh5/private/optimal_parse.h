#pragma once
// The cheapest parse of a run of input, by dynamic programming over the
// positions: each position is reached by a literal or by any length of the
// matches listed at an earlier one, priced in bits with given code lengths.

#include "lh5/private/block_writer.h"
#include "lh5/private/match_collector.h"
#include "lh5/private/tokens.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lh5::detail {

// Bits of each symbol, the position symbols' with the offset bits that
// follow them.
struct Prices {
    std::array<std::uint32_t, kLiteralSymbols> literal{};
    std::array<std::uint32_t, kMaxPositionSymbols> position{};

    // A first guess, before any block's codes are known.
    Prices();
    // The code lengths of `plan`; symbols it does not use priced as a bit
    // beyond its longest code (a parse may still find them worth it).
    explicit Prices(const BlockPlan& plan);

    std::uint32_t match(unsigned length, unsigned offset) const {
        return literal[length + 253] + position[offset_symbol(offset)];
    }
};

// The matches of each position of a run: those of position i are
// matches[starts[i]] to matches[starts[i + 1]] (exclusive).
struct MatchLists {
    std::vector<std::uint32_t> starts;
    std::vector<Match> matches;

    void clear() {
        starts.assign(1, 0);
        matches.clear();
    }
};

class OptimalParser {
public:
    // Lengths of a match tried in full up to `full`, and its longest `end`
    // (all of them when full is kMaxMatch).
    void set_lengths(unsigned full, unsigned end) {
        m_full_lengths = full;
        m_end_lengths = end;
    }

    // Appends the cheapest tokens for the `count` bytes at `data` to `out`
    // and counts their symbols into `freq`; returns their bits. The matches
    // of byte i are matches[starts[i]] to matches[starts[i + 1]]; those
    // reaching beyond the run are cut at its end.
    std::uint64_t parse(const std::uint8_t* data, std::uint32_t count, const std::uint32_t* starts,
                        const Match* matches, const Prices& prices, std::vector<Token>& out,
                        SymbolFrequencies& freq);

private:
    unsigned m_full_lengths = 256;
    unsigned m_end_lengths = 256;
    std::vector<std::uint64_t> m_best; // of reaching each position: price and token
};

} // namespace lh5::detail
