#pragma once
// Parses the input into literals and matches. Chains link the positions of
// the 8 KiB dictionary by a hash of their first four bytes, so that a walk
// meets only candidates of four matching bytes or more; a table of the
// latest position of each three-byte prefix offers the three-byte match.
// One step of lazy evaluation (a match is given up when the next position
// starts a longer one). Short matches, and longer ones that win by a byte or
// two, are weighed in bits with the codes of the latest block.
//
// The input is a window of a caller's buffer that grows at its end and is
// moved down now and then (slide); the finder never reads beyond the bytes
// it was told of, and keeps kMaxMatch bytes of lookahead until the input is
// complete.

#include "lh5/encoder.h"
#include "lh5/private/block_writer.h"
#include "lh5/private/tokens.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lh5::detail {

class MatchFinder {
public:
    // `costs` (kept by the caller, updated between calls of parse) judges
    // whether short matches pay. `size_hint` (0: unknown) sizes the tables.
    MatchFinder(const EncoderSettings& settings, const CostModel& costs, std::size_t size_hint);

    // The buffer holds `size` bytes from `data`; `complete` when no more follow.
    void set_input(const std::uint8_t* data, std::size_t size, bool complete);
    // Writes up to `max_tokens` tokens to `out`, counts their symbols into
    // `freq` and returns how many were written. Stops early when it needs
    // bytes that have not come yet.
    std::size_t parse(Token* out, std::size_t max_tokens, SymbolFrequencies& freq);
    bool done() const { return m_complete && m_pos >= m_size && !m_pending; }
    // The most tokens the bytes it holds can still give: one a byte, and the
    // pending one.
    std::size_t most_tokens() const { return m_size - m_pos + (m_pending ? 1U : 0U); }
    // Position of the next byte to parse, in the buffer.
    std::size_t position() const { return m_pos; }
    // The caller drops the first `delta` bytes of its buffer (a multiple of
    // kSlideUnit, at most position() - kDictionaryBytes).
    void slide(std::uint32_t delta);

    // The tables keep positions in 16 bits: a slide by a multiple of their
    // range leaves them as they are.
    static constexpr std::uint32_t kSlideUnit = 0x10000;

private:
    static constexpr unsigned kMaxHashBits = 14;
    static constexpr unsigned kShortHashBits = 12;
    static constexpr unsigned kShortMatch = 4;
    // Positions at the end of a match that enter the three-byte table.
    static constexpr std::uint32_t kShortRunTail = 8;
    // Bits a byte costs on average inside matches: the price of the bytes a
    // longer match covers beyond a shorter one.
    static constexpr unsigned kCoveredBits = 5;
    static constexpr std::uint32_t kWindowMask = kDictionaryBytes - 1;

    // Distances back to the latest position of the same four-byte hash and
    // of the same three-byte hash; beyond the dictionary (or 0) is none.
    struct Candidates {
        std::uint32_t chain;
        std::uint32_t short_match;
    };

    // Enters `pos` into both tables and returns their previous entries.
    Candidates insert(std::uint32_t pos);
    // Enters the positions from `from` to before `to`, those a match covers.
    void insert_run(std::uint32_t from, std::uint32_t to);
    // The same where four bytes follow `to` - 1 (no test of the input's end).
    void insert_covered(std::uint32_t from, std::uint32_t to);
    // Longest match at `pos` longer than `best`, of at most `max_length` bytes.
    unsigned longest_match(std::uint32_t pos, unsigned max_length, Candidates cand, unsigned best,
                           unsigned& distance) const;
    // Whether a match of `length` (at most kShortMatch) at `pos` codes in
    // fewer bits than its bytes as literals.
    bool short_match_pays(std::uint32_t pos, unsigned length, unsigned distance) const;
    std::size_t parse_fast(Token* out, std::size_t max_tokens, SymbolFrequencies& freq);

    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_size = 0;
    bool m_complete = false;
    EncoderSettings m_settings;
    const CostModel& m_costs;
    unsigned m_hash_shift; // small inputs get a small table: less to clear
    std::vector<std::uint16_t> m_head;
    std::vector<std::uint16_t> m_short_head;
    // Entries are read only where a position was entered: not cleared.
    std::unique_ptr<std::uint16_t[]> m_prev;
    std::uint32_t m_pos = 0;
    bool m_pending = false; // a match or literal at m_pos - 1 awaits the lazy decision
    unsigned m_prev_length = 0;
    unsigned m_prev_distance = 0;
};

} // namespace lh5::detail
