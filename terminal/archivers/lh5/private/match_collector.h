#pragma once
// Every useful match at a position, for a parse that weighs them all: the
// nearest match of three bytes (a table of the latest position of each
// three-byte prefix) and then, walking chains of four-byte prefixes from the
// nearest, each match longer than all nearer ones. A match of the list
// offers every length from one more than the previous entry's up to its own,
// at the nearest distance that has them. Of matches whose distances take the
// same position code (and so the same bits) only the longest is kept.
//
// Positions are kept as 32-bit stream positions (wrapping is harmless: a
// candidate counts only when its bytes match, within the dictionary), so the
// caller's buffer may move under the collector (rebase).

#include "lh5/private/tokens.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lh5::detail {

struct Match {
    std::uint16_t length;
    std::uint16_t offset; // distance - 1
};

// The most entries a position's list holds: one a position code.
inline constexpr unsigned kMaxMatchesAt = 17;

// Adds the match of `length` at `offset`, longer and farther than those of
// out[0..count), to the list; returns the new count.
inline unsigned add_match(Match* out, unsigned count, unsigned length, unsigned offset) {
    const Match m{static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(offset)};
    if (count != 0 && offset_symbol(out[count - 1].offset) == offset_symbol(offset)) {
        out[count - 1] = m;
        return count;
    }
    out[count] = m;
    return count + 1;
}

struct CollectorSettings {
    std::uint32_t dictionary = 8192; // farthest distance
    unsigned max_chain = 24;         // candidates walked at a position
    unsigned nice_length = 256;      // a match this long ends the walk
    unsigned hash_bits = 15;         // of the four-byte chains' heads
    unsigned short_hash_bits = 14;   // of the three-byte table
};

class MatchCollector {
public:
    explicit MatchCollector(const CollectorSettings& settings);

    // The buffer: byte `i` of `data` is stream position `base + i`.
    void rebase(const std::uint8_t* data, std::uint32_t base) {
        m_data = data;
        m_base = base;
    }

    // Enters buffer position `pos` and writes its matches (at most
    // `max_length` long, at most kMaxMatchesAt of them) to `out`; returns
    // their count. At least four bytes must follow `pos` in the buffer for
    // the chains to take it, three for the three-byte table; the dictionary
    // behind `pos` (or all of the stream before it) must be in the buffer.
    // `chain`: candidates to walk (0: the settings' max_chain).
    unsigned find(std::uint32_t pos, unsigned max_length, std::uint32_t available, Match* out,
                  unsigned chain = 0);
    // Enters `pos` without a search.
    void insert(std::uint32_t pos, std::uint32_t available);

private:
    CollectorSettings m_settings;
    std::uint32_t m_ring_mask;
    const std::uint8_t* m_data = nullptr;
    std::uint32_t m_base = 0;
    std::vector<std::uint32_t> m_head;
    std::vector<std::uint32_t> m_short_head;
    // Entries are read only where a position was entered: not cleared.
    std::unique_ptr<std::uint32_t[]> m_prev;
};

} // namespace lh5::detail
