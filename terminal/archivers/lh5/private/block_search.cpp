/*
 * Turns input into tokens and chooses where blocks end so that the coded total is small. The
 * parser fills m_tokens, then split cuts them into m_blocks and returns their bits. Those blocks
 * steer the next round, since their plans price the parse that replaces m_tokens. Results live in
 * separate best copies, because a later round can come out larger than an earlier one.
 */
#include "lh5/private/block_search.h"

#include <algorithm>
#include <memory>

namespace lh5::detail {

namespace {

// Symbols from 256 up are matches and also count an offset symbol; literals have none to count.
void count_token(Token t, SymbolFrequencies& freq) {
    const unsigned s = token_symbol(t);
    ++freq.literal[s];
    if (s >= 256) {
        ++freq.position[offset_symbol(token_offset(t))];
    }
}

// Input bytes a token covers: symbol 256 is a match of 3 bytes, 257 of 4, and a literal is 1.
std::uint32_t bytes_of(Token t) {
    const unsigned s = token_symbol(t);
    return s >= 256 ? s - 253 : 1;
}

} // namespace

std::uint64_t BlockSearch::split(std::size_t segment, BlockFormat format) {
    const std::vector<Token>& tokens = m_tokens;
    const std::size_t segments = (tokens.size() + segment - 1) / segment;
    // m_prefix[k] counts the symbols of the first k segments, so any candidate block's frequencies
    // come from one subtraction instead of a recount.
    m_prefix.resize(segments + 1);
    m_prefix[0] = {};
    for (std::size_t s = 0; s < segments; ++s) {
        m_prefix[s + 1] = m_prefix[s];
        const std::size_t end = std::min(tokens.size(), (s + 1) * segment);
        for (std::size_t i = s * segment; i < end; ++i) {
            count_token(tokens[i], m_prefix[s + 1]);
        }
    }
    // m_best[j] is the fewest bits for the first j segments, and m_from[j] the segment where the
    // last block of that solution starts.
    m_best.assign(segments + 1, UINT64_MAX);
    m_from.assign(segments + 1, 0);
    m_best[0] = 0;
    auto plan = std::make_unique<BlockPlan>();
    SymbolFrequencies freq;
    const auto tokens_between = [&](std::size_t a, std::size_t b) {
        // The last segment may be short: 2500 tokens in segments of 1024 leave 452 in the third.
        return std::min(tokens.size(), b * segment) - a * segment;
    };
    for (std::size_t j = 1; j <= segments; ++j) {
        for (std::size_t i = j; i-- > 0;) {
            // Moving i down only lengthens the block, so no earlier start can fit either. A single
            // segment must fit the limit, or m_best[j] would stay at UINT64_MAX and the sum below
            // would wrap.
            if (tokens_between(i, j) > kMaxBlockTokens) {
                break;
            }
            for (unsigned s = 0; s < kLiteralSymbols; ++s) {
                freq.literal[s] = m_prefix[j].literal[s] - m_prefix[i].literal[s];
            }
            for (unsigned s = 0; s < kMaxPositionSymbols; ++s) {
                freq.position[s] = m_prefix[j].position[s] - m_prefix[i].position[s];
            }
            plan_block(freq, *plan, format);
            if (m_best[i] + plan->bits < m_best[j]) {
                m_best[j] = m_best[i] + plan->bits;
                m_from[j] = i;
            }
        }
    }
    std::vector<std::size_t> cuts;
    // The links run from the end back to 0, hence the reversal.
    for (std::size_t j = segments; j > 0; j = m_from[j]) {
        cuts.push_back(j);
    }
    cuts.push_back(0);
    std::reverse(cuts.begin(), cuts.end());
    m_blocks.resize(cuts.size() - 1);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        Block& b = m_blocks[k];
        b.first_token = cuts[k] * segment;
        b.tokens = tokens_between(cuts[k], cuts[k + 1]);
        b.bytes = 0;
        SymbolFrequencies f;
        for (std::size_t i = 0; i < b.tokens; ++i) {
            const Token t = tokens[b.first_token + i];
            count_token(t, f);
            b.bytes += bytes_of(t);
        }
        // The search kept only sizes, so the chosen blocks are planned again.
        plan_block(f, b.plan, format);
    }
    return m_best[segments];
}

std::uint64_t BlockSearch::run(const std::uint8_t* data, std::uint32_t count,
                               const std::uint32_t* starts, const Match* matches,
                               const Prices& first, const SearchSettings& settings) {
    m_tokens.clear();
    m_best_tokens.clear();
    m_best_blocks.clear();
    if (count == 0) {
        return 0;
    }
    const auto segment_for = [&](std::size_t tokens) {
        std::size_t segment = std::max<std::size_t>(settings.segment_tokens, 1);
        if (settings.most_segments != 0) {
            // Rounded up: 100000 tokens with at most 30 segments give 3334 a segment.
            segment =
                std::max(segment, (tokens + settings.most_segments - 1) / settings.most_segments);
        }
        // This cap wins over most_segments, as split needs each segment to fit in one block.
        return std::min(segment, kMaxBlockTokens);
    };
    SymbolFrequencies unused;
    m_parser.parse(data, count, starts, matches, first, m_tokens, unused);
    std::uint64_t best_bits = split(segment_for(m_tokens.size()), settings.format);
    m_best_tokens = m_tokens;
    m_best_blocks = m_blocks;
    for (unsigned round = 1; round < std::max(settings.rounds, 1U); ++round) {
        // Each block's bytes parsed again with the block's own codes.
        std::vector<Token> next;
        next.reserve(m_tokens.size());
        std::uint32_t at = 0;
        for (const Block& b : m_blocks) {
            // data and starts advance together to the block's first byte, while matches stays
            // whole.
            m_parser.parse(data + at, b.bytes, starts + at, matches, Prices(b.plan), next, unused);
            at += b.bytes;
        }
        m_tokens = std::move(next);
        const std::uint64_t bits = split(segment_for(m_tokens.size()), settings.format);
        // On a tie the earlier round stays.
        if (bits < best_bits) {
            best_bits = bits;
            m_best_tokens = m_tokens;
            m_best_blocks = m_blocks;
        }
    }
    return best_bits;
}

} // namespace lh5::detail
