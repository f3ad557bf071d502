#include "lh5/private/match_collector.h"

#include "lh5/private/bytes.h"

#include <algorithm>

namespace lh5::detail {

namespace {

constexpr std::uint32_t kMinMatch = 3;

std::uint32_t hash3(std::uint32_t prefix, unsigned bits) {
    return (prefix * 0x9E3779B1U) >> (32 - bits);
}

} // namespace

MatchCollector::MatchCollector(const CollectorSettings& settings)
    : m_settings(settings), m_ring_mask(2 * settings.dictionary - 1),
      // Roots far out of reach of the first positions: empty trees.
      m_root(std::size_t{1} << settings.hash_bits, 0U - 2 * settings.dictionary),
      m_tree(std::make_unique<std::uint32_t[]>(std::size_t{4} * settings.dictionary)) {
    m_settings.max_chain = std::max(m_settings.max_chain, 1U);
}

void MatchCollector::rebase(const std::uint8_t* data, std::uint64_t base) {
    m_data = data;
    if (base - m_origin >= m_settings.renumber_from) {
        // The buffer's first byte becomes at least twice the dictionary from
        // the origin (so the positions before it still mean "no farther than
        // the dictionary"), by whole turns of the ring (each position keeps
        // its place there); what lies behind it cannot be matched any more.
        const auto old_base = static_cast<std::uint32_t>(base - m_origin);
        const std::uint32_t shift = (old_base - 2 * m_settings.dictionary) & ~m_ring_mask;
        const std::uint32_t none = 0U - 2 * m_settings.dictionary;
        const auto renumber = [&](std::uint32_t& v) {
            v = v - old_base < 0x80000000U ? v - shift : none;
        };
        std::for_each(m_root.begin(), m_root.end(), renumber);
        std::for_each(m_tree.get(), m_tree.get() + std::size_t{4} * m_settings.dictionary,
                      renumber);
        m_origin += shift;
    }
    m_base = static_cast<std::uint32_t>(base - m_origin);
}

unsigned MatchCollector::find(std::uint32_t pos, unsigned max_length, Match* out, unsigned depth) {
    if (max_length < kMinMatch) {
        return 0;
    }
    const std::uint32_t here = m_base + pos;
    const std::uint8_t* const scan = m_data + pos;
    // Nothing lies before the stream's start, nor beyond the dictionary.
    const std::uint32_t reach =
        m_origin != 0 ? m_settings.dictionary : std::min(here, m_settings.dictionary);
    // The tree is ordered by this many bytes; a match this long takes the
    // place of the position that has it.
    const unsigned limit = std::min(m_settings.nice_length, max_length);
    std::uint32_t& root = m_root[hash3(prefix3(scan), m_settings.hash_bits)];
    std::uint32_t cand = root;
    root = here;
    // Where the next position smaller (larger) than `here` is linked, and
    // the bytes it is known to share with `here`.
    std::uint32_t* smaller = &m_tree[std::size_t{2} * (here & m_ring_mask)];
    std::uint32_t* larger = smaller + 1;
    unsigned smaller_length = 0;
    unsigned larger_length = 0;
    unsigned count = 0;
    unsigned best = kMinMatch - 1;
    unsigned left = depth != 0 ? depth : m_settings.max_chain;
    std::uint32_t last_d = 0;
    for (;;) {
        const std::uint32_t d = here - cand;
        // Links lead to older positions; anything else is stale. A link to
        // `here` itself ends every later descent that reaches it.
        if (d <= last_d || d > reach || left-- == 0) {
            *smaller = here;
            *larger = here;
            return count;
        }
        last_d = d;
        std::uint32_t* const pair = &m_tree[std::size_t{2} * (cand & m_ring_mask)];
        const std::uint8_t* const m = scan - d;
        unsigned length = std::min(smaller_length, larger_length);
        if (m[length] == scan[length]) {
            length += common_length(m + length + 1, scan + length + 1, limit - length - 1) + 1;
            if (length > best) {
                // A match of the tree's whole order may go on beyond it.
                const unsigned n = length < limit ? length
                                                  : limit + common_length(m + limit, scan + limit,
                                                                          max_length - limit);
                count = add_match(out, count, n, d - 1);
                best = n;
            }
            if (length >= limit) {
                // `here` takes the place of `cand`, and its subtrees.
                *smaller = pair[0];
                *larger = pair[1];
                return count;
            }
        }
        if (m[length] < scan[length]) {
            *smaller = cand;
            smaller = pair + 1;
            cand = *smaller;
            smaller_length = length;
        } else {
            *larger = cand;
            larger = pair;
            cand = *larger;
            larger_length = length;
        }
    }
}

} // namespace lh5::detail
