#pragma once
// Parses a run of input and cuts the tokens into blocks, in rounds: each
// block of a round is parsed again with its own codes, and the new tokens
// are cut again by dynamic programming on the exact coded size of each
// candidate block (cuts only between segments of tokens). The round of the
// fewest bits is kept.

#include "lh5/private/block_writer.h"
#include "lh5/private/optimal_parse.h"

#include <cstdint>
#include <vector>

namespace lh5::detail {

inline constexpr std::size_t kMaxBlockTokens = 0xFFFF;

struct Block {
    std::size_t first_token = 0;
    std::size_t tokens = 0;
    std::uint32_t bytes = 0; // of input it codes
    BlockPlan plan;
};

struct SearchSettings {
    BlockFormat format;
    unsigned rounds = 2;
    // Segments of at least this many tokens, and no more than most_segments
    // of them in the run (fewer candidate blocks: less time).
    std::size_t segment_tokens = 1024;
    std::size_t most_segments = 0; // 0: no limit
};

class BlockSearch {
public:
    // Parses the `count` bytes at `data` (their matches from `starts` and
    // `matches`, as OptimalParser takes them), the first round priced by
    // `first`. Returns the total bits; the tokens and blocks stay in
    // tokens() and blocks().
    std::uint64_t run(const std::uint8_t* data, std::uint32_t count, const std::uint32_t* starts,
                      const Match* matches, const Prices& first, const SearchSettings& settings);

    const std::vector<Token>& tokens() const { return m_best_tokens; }
    std::vector<Block>& blocks() { return m_best_blocks; }
    OptimalParser& parser() { return m_parser; }

private:
    std::uint64_t split(std::size_t segment, BlockFormat format);

    OptimalParser m_parser;
    std::vector<Token> m_tokens;
    std::vector<Block> m_blocks;
    std::vector<Token> m_best_tokens;
    std::vector<Block> m_best_blocks;
    std::vector<SymbolFrequencies> m_prefix;
    std::vector<std::uint64_t> m_best;
    std::vector<std::size_t> m_from;
};

} // namespace lh5::detail
