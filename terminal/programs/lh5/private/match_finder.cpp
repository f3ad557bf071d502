/*
 * Turns input bytes into literal and match tokens by hash chains with lazy matching. The parse
 * enters positions into the chains in ascending order, and entering one yields the newest earlier
 * position with the same hash, where the search for a longer match starts. A match found at one
 * position is held back until the next position has been tried, so the choice between them can
 * weigh both. That held state lives in members, so a parse stopped by its token limit resumes
 * where it left off.
 */
#include "lh5/private/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lh5::detail {

namespace {

std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Length of the common prefix of a and b, at most `limit`.
unsigned common_length(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
            // The first differing byte in memory is the lowest of the word on little-endian hosts:
            // a difference in the third byte gives 16 to 23 trailing zeros, and dividing by 8
            // gives 2 equal bytes.
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<unsigned>(std::countr_zero(diff)) / 8;
            } else {
                return n + static_cast<unsigned>(std::countl_zero(diff)) / 8;
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

} // namespace

// The input is read in place, so it must outlive the finder. The head table grows with the input:
// 5000 bytes have a bit width of 13, hence a shift of 19 and 8192 heads.
MatchFinder::MatchFinder(std::span<const std::uint8_t> data, const EncoderSettings& settings,
                         const CostModel& costs)
    : m_data(data.data()), m_size(static_cast<std::uint32_t>(data.size())), m_settings(settings),
      m_costs(costs),
      m_hash_shift(32 - std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(data.size())), 10,
                                             kMaxHashBits)),
      m_head(std::size_t{1} << (32 - m_hash_shift), kNone), m_prev(kDictionaryBytes, kNone) {}

// Reads three bytes, so `pos + 2` must lie inside the input.
inline std::uint32_t MatchFinder::hash_at(std::uint32_t pos) const {
    const std::uint32_t v = (static_cast<std::uint32_t>(m_data[pos]) << 16) |
                            (static_cast<std::uint32_t>(m_data[pos + 1]) << 8) | m_data[pos + 2];
    return (v * 0x9E3779B1U) >> m_hash_shift;
}

inline std::int32_t MatchFinder::insert(std::uint32_t pos) {
    const std::uint32_t h = hash_at(pos);
    const std::int32_t cand = m_head[h];
    m_prev[pos & kWindowMask] = cand;
    m_head[h] = static_cast<std::int32_t>(pos);
    return cand;
}

// Returns 0 unless a match longer than `best` is found; `distance` is set only along with a find.
// `best` must be at least 1, as the tail check reads from `best - 1`.
unsigned MatchFinder::longest_match(std::uint32_t pos, std::int32_t cand, unsigned best,
                                    unsigned& distance) const {
    const unsigned max_length =
        static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, m_size - pos));
    if (max_length < kMinMatch || best >= max_length) {
        return 0;
    }
    const std::int64_t limit =
        static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(kDictionaryBytes);
    const unsigned nice = std::min<unsigned>(m_settings.nice_length, max_length);
    unsigned chain = m_settings.max_chain;
    // With a good match already in hand, a quarter of the chain is searched, but at least one
    // candidate.
    if (best >= m_settings.good_length) {
        chain = std::max(1U, chain >> 2);
    }
    const std::uint8_t* scan = m_data + pos;
    unsigned found = 0;
    // The two bytes ending at `best` tell most candidates apart at once;
    // best < max_length, so scan[best] is inside the input.
    const std::uint16_t head = load16(scan);
    std::uint16_t tail = load16(scan + best - 1);
    std::int32_t cur = cand;
    // Near the start of the input `limit` is negative, so the test against zero is needed as well.
    while (cur >= limit && cur >= 0) {
        const std::uint8_t* m = m_data + cur;
        if (load16(m + best - 1) == tail && load16(m) == head) {
            const unsigned length = common_length(m, scan, max_length);
            if (length > best) {
                best = length;
                found = length;
                distance = pos - static_cast<std::uint32_t>(cur);
                if (length >= nice) {
                    break;
                }
                tail = load16(scan + best - 1);
            }
        }
        if (--chain == 0) {
            break;
        }
        const std::int32_t next = m_prev[static_cast<std::uint32_t>(cur) & kWindowMask];
        // Positions are entered in ascending order, so a valid link leads strictly backwards; this
        // also keeps the walk from looping.
        if (next >= cur) {
            break; // the slot was reused by a newer position: the chain ends here
        }
        cur = next;
    }
    // A short, far match may cost more than the literals it stands for.
    if (found != 0 && found <= kShortMatch) {
        unsigned literal_bits = 0;
        for (unsigned i = 0; i < found; ++i) {
            literal_bits += m_costs.literal[scan[i]];
        }
        if (m_costs.match_bits(found, distance - 1) >= literal_bits) {
            return 0;
        }
    }
    return found;
}

// While m_pending is set, the byte at m_pos - 1 has no token yet. At the end of the input the loop
// runs on until that byte is settled.
std::size_t MatchFinder::parse(std::vector<Token>& out, std::size_t max_tokens) {
    std::size_t added = 0;
    while (added < max_tokens && (m_pos < m_size || m_pending)) {
        unsigned length = 0;
        unsigned distance = 0;
        if (m_pos < m_size) {
            if (m_pos + kMinMatch <= m_size) {
                const std::int32_t cand = insert(m_pos);
                // The position is entered even when the held match is long enough to skip the
                // search, so later matches can still find it.
                if (cand != kNone && (!m_pending || m_prev_length < m_settings.lazy_length)) {
                    const unsigned floor = m_pending ? std::max(m_prev_length, 2U) : 2U;
                    length = longest_match(m_pos, cand, floor, distance);
                }
            }
        }
        if (m_pending && m_prev_length >= kMinMatch && length > m_prev_length &&
            length <= m_prev_length + 2) {
            // Barely longer: worth a literal only if the bits say so.
            const unsigned a = m_costs.match_bits(m_prev_length, m_prev_distance - 1) +
                               (length + 1 - m_prev_length) * kCoveredBits;
            const unsigned b =
                m_costs.literal[m_data[m_pos - 1]] + m_costs.match_bits(length, distance - 1);
            if (a <= b) {
                // Zero makes the next test emit the held match.
                length = 0;
            }
        }
        if (m_pending && m_prev_length >= kMinMatch && length <= m_prev_length) {
            out.push_back(match_token(m_prev_length, m_prev_distance));
            ++added;
            // The match began at m_pos - 1; enter the positions it covers.
            const std::uint32_t end = m_pos - 1 + m_prev_length;
            const std::uint32_t last_hashable =
                m_size >= kMinMatch ? m_size - static_cast<std::uint32_t>(kMinMatch) : 0;
            // m_pos itself was entered above. With m_pos at 101 and a held length of 5, the match
            // covers 100 to 104, so 102 to 104 are entered and parsing resumes at 105.
            for (std::uint32_t q = m_pos + 1; q < end && q <= last_hashable; ++q) {
                insert(q);
            }
            m_pos = end;
            m_pending = false;
            m_prev_length = 0;
            continue;
        }
        // Either nothing was held but a byte, or the new match won: the earlier byte goes out as a
        // literal.
        if (m_pending) {
            out.push_back(literal_token(m_data[m_pos - 1]));
            ++added;
        }
        if (m_pos < m_size) {
            m_pending = true;
            m_prev_length = length;
            m_prev_distance = distance;
            ++m_pos;
        } else {
            m_pending = false;
        }
    }
    return added;
}

} // namespace lh5::detail
