#pragma once
// Parses the input into literals and matches: hash chains over 3-byte
// prefixes within the 8 KiB dictionary, with one step of lazy evaluation
// (a match is given up when the next position starts a longer one). Short
// matches, and longer ones that win by a byte or two, are weighed in bits
// with the codes of the latest block.

#include "lh5/encoder.h"
#include "lh5/private/tokens.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lh5::detail {

class MatchFinder {
public:
    // `costs` (kept by the caller, updated between calls of parse) judges
    // whether short matches pay.
    MatchFinder(std::span<const std::uint8_t> data, const EncoderSettings& settings,
                const CostModel& costs);

    // Appends up to `max_tokens` tokens; returns how many were added.
    std::size_t parse(std::vector<Token>& out, std::size_t max_tokens);
    bool done() const { return m_pos >= m_size && !m_pending; }
    std::size_t position() const { return m_pos; }

private:
    static constexpr unsigned kMaxHashBits = 15;
    static constexpr unsigned kShortMatch = 4;
    // Bits a byte costs on average inside matches: the price of the bytes a
    // longer match covers beyond a shorter one.
    static constexpr unsigned kCoveredBits = 5;
    static constexpr std::uint32_t kWindowMask = kDictionaryBytes - 1;
    static constexpr std::int32_t kNone = -1;

    std::uint32_t hash_at(std::uint32_t pos) const;
    // Enters `pos` into its chain and returns the chain's previous head.
    std::int32_t insert(std::uint32_t pos);
    // Longest match at `pos` longer than `best`, starting the chain at `cand`.
    unsigned longest_match(std::uint32_t pos, std::int32_t cand, unsigned best,
                           unsigned& distance) const;

    const std::uint8_t* m_data;
    std::uint32_t m_size;
    EncoderSettings m_settings;
    const CostModel& m_costs;
    unsigned m_hash_shift; // small inputs get a small table: less to clear
    std::vector<std::int32_t> m_head;
    std::vector<std::int32_t> m_prev;
    std::uint32_t m_pos = 0;
    bool m_pending = false; // a match or literal at m_pos - 1 awaits the lazy decision
    unsigned m_prev_length = 0;
    unsigned m_prev_distance = 0;
};

} // namespace lh5::detail
