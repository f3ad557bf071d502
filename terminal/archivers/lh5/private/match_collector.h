#pragma once
// Every useful match at a position, for a parse that weighs them all. The
// positions of the dictionary with the same three-byte hash form a binary
// tree, sorted by the bytes that follow them, the newest at the root (each
// position enters at the root, the tree split around it on the way down).
// One descent from the root meets, for each length, the nearest position
// that matches that long: each match found is longer and farther than the
// ones before. A match of the list offers every length from one more than
// the previous entry's up to its own, at the nearest distance that has
// them. Of matches whose distances take the same position code (and so the
// same bits) only the longest is kept.
//
// Positions are kept in 32 bits, counted from an origin that moves up
// when the stream grows long (the entries renumbered, those behind the
// buffer dropped), so the caller's buffer may move under the collector
// (rebase) and the stream may have any length. A link is followed only to
// an older position within the dictionary.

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
    unsigned max_chain = 24;         // positions of the tree met at most in a descent
    unsigned nice_length = 256;      // a match this long ends the descent
    unsigned hash_bits = 15;         // of the trees' roots
    // Positions counted past this from the origin move it up (a setting
    // only so that tests can reach it).
    std::uint32_t renumber_from = std::uint32_t{1} << 30;
};

class MatchCollector {
public:
    explicit MatchCollector(const CollectorSettings& settings);

    // The buffer: byte `i` of `data` is stream position `base + i`; no
    // position before `base` is looked at again.
    void rebase(const std::uint8_t* data, std::uint64_t base);

    // Enters buffer position `pos` and writes its matches (at most
    // `max_length` long, at most kMaxMatchesAt of them) to `out`; returns
    // their count. Positions with fewer than three bytes left (max_length
    // < 3) are not entered. The dictionary behind `pos` (or all of the
    // stream before it) must be in the buffer. `depth`: positions met at
    // most (0: the settings' max_chain).
    unsigned find(std::uint32_t pos, unsigned max_length, Match* out, unsigned depth = 0);

private:
    CollectorSettings m_settings;
    std::uint32_t m_ring_mask;
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_origin = 0;        // the stream position kept as 0
    std::uint32_t m_base = 0;          // the buffer's first byte, from the origin
    std::vector<std::uint32_t> m_root; // of each hash
    // The two subtrees (smaller, larger) of each position, in a ring of
    // twice the dictionary: a position within reach is never overwritten.
    std::unique_ptr<std::uint32_t[]> m_tree;
};

} // namespace lh5::detail
