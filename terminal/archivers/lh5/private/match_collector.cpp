#include "lh5/private/match_collector.h"

#include "lh5/private/bytes.h"

#include <algorithm>

namespace lh5::detail {

namespace {

constexpr std::uint32_t kMinMatch = 3;

std::uint32_t hash4(std::uint32_t v, unsigned bits) {
    return (v * 0x9E3779B1U) >> (32 - bits);
}

std::uint32_t hash3(std::uint32_t prefix, unsigned bits) {
    return (prefix * 0x9E3779B1U) >> (32 - bits);
}

} // namespace

MatchCollector::MatchCollector(const CollectorSettings& settings)
    : m_settings(settings), m_ring_mask(2 * settings.dictionary - 1),
      m_head(std::size_t{1} << settings.hash_bits),
      m_short_head(std::size_t{1} << settings.short_hash_bits),
      // A ring of twice the dictionary: the entry of a position within the
      // dictionary is not yet overwritten by a later one. Zeroed: a first
      // walk may reach entries never made (harmless, the bytes are compared).
      m_prev(std::make_unique<std::uint32_t[]>(std::size_t{2} * settings.dictionary)) {
    m_settings.max_chain = std::max(m_settings.max_chain, 1U);
}

void MatchCollector::insert(std::uint32_t pos, std::uint32_t available) {
    const std::uint32_t here = m_base + pos;
    if (pos + 4 <= available) {
        const std::uint32_t v = load32(m_data + pos);
        std::uint32_t& head = m_head[hash4(v, m_settings.hash_bits)];
        m_prev[here & m_ring_mask] = head;
        head = here;
        m_short_head[hash3(prefix3(m_data + pos), m_settings.short_hash_bits)] = here;
    } else if (pos + kMinMatch <= available) {
        m_short_head[hash3(prefix3(m_data + pos), m_settings.short_hash_bits)] = here;
    }
}

unsigned MatchCollector::find(std::uint32_t pos, unsigned max_length, std::uint32_t available,
                              Match* out, unsigned walk) {
    const std::uint32_t here = m_base + pos;
    const std::uint8_t* const scan = m_data + pos;
    // Nothing lies before the stream's start, nor beyond the dictionary.
    const std::uint32_t reach = std::min(here, m_settings.dictionary);
    if (max_length < kMinMatch || pos + kMinMatch > available) {
        insert(pos, available);
        return 0;
    }
    unsigned count = 0;
    unsigned best = kMinMatch - 1;

    // The three-byte table: the nearest candidate of three bytes.
    std::uint32_t last3 = 0;
    std::uint32_t v = 0;
    std::uint32_t& short_head = m_short_head[hash3(prefix3(scan), m_settings.short_hash_bits)];
    last3 = short_head;
    if (pos + 4 <= available) {
        v = load32(scan);
    }
    const std::uint32_t d3 = here - last3;
    std::uint32_t d3_length = 0;
    if (d3 - 1U < reach && prefix3(scan - d3) == prefix3(scan)) {
        d3_length = common_length(scan - d3, scan, max_length);
    }

    if (max_length >= 4 && pos + 4 <= available) {
        std::uint32_t& head = m_head[hash4(v, m_settings.hash_bits)];
        std::uint32_t cand = head;
        m_prev[here & m_ring_mask] = head;
        head = here;
        short_head = here;

        const unsigned nice = std::min(m_settings.nice_length, max_length);
        unsigned chain = walk != 0 ? walk : m_settings.max_chain;
        std::uint32_t last_d = 0;
        // The three-byte candidate comes first when it is nearer than any
        // of the chain's (it is the nearest of its prefix, unless the
        // table's hash mixed two prefixes up).
        bool short_pending = d3_length != 0;
        for (;;) {
            const std::uint32_t d = here - cand;
            // Distances grow along a chain; anything else is a stale entry.
            if (d <= last_d || d > reach) {
                break;
            }
            last_d = d;
            if (short_pending && d3 < d) {
                short_pending = false;
                if (d3_length > best) {
                    count = add_match(out, count, d3_length, d3 - 1);
                    best = d3_length;
                    if (best >= nice) {
                        break;
                    }
                }
            }
            const std::uint8_t* const m = scan - d;
            // The byte just past the best length tells most candidates apart.
            if (m[best] == scan[best] && load32(m) == v) {
                const unsigned n = common_length(m, scan, max_length);
                if (n > best) {
                    count = add_match(out, count, n, d - 1);
                    best = n;
                    if (n >= nice) {
                        break;
                    }
                }
            }
            if (--chain == 0) {
                break;
            }
            cand = m_prev[cand & m_ring_mask];
        }
        if (short_pending && d3_length > best && (count == 0 || d3 - 1U > out[count - 1].offset)) {
            // Beyond where the walk ended, and longer than all it found.
            count = add_match(out, count, d3_length, d3 - 1);
        }
        return count;
    }
    insert(pos, available);
    if (d3_length != 0) {
        count = add_match(out, count, d3_length, d3 - 1);
    }
    return count;
}

} // namespace lh5::detail
