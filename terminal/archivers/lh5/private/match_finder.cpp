#include "lh5/private/match_finder.h"

#include "lh5/private/bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lh5::detail {

namespace {

// prefix3(p), from `v` = load32(p) where that is the same.
std::uint32_t prefix3(const std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        return v & 0xFFFFFFU;
    } else {
        return detail::prefix3(p);
    }
}

// The distance from `last` to `here` (positions in 16 bits), or kFar when it
// is none or beyond the dictionary: a walk that adds kFar leaves the window.
constexpr std::uint16_t kFar = 0xFFFF;
std::uint16_t link(std::uint16_t here, std::uint16_t last) {
    const auto d = static_cast<std::uint16_t>(here - last);
    return d - 1U < kDictionaryBytes ? d : kFar;
}

// The chain's entry for `here`: its distance to `last` modulo 16 bits, with
// no test: whatever lies beyond the dictionary takes a walk out of the
// window. A distance of 0 (a position a multiple of 64 KiB back, or the
// tables' first state there) holds a walk in place until its budget ends:
// rare, and it finds nothing new.
std::uint16_t step_of(std::uint16_t here, std::uint16_t last) {
    return static_cast<std::uint16_t>(here - last);
}

// Where the four bytes a longer match than `best` must share with the one
// sought end: at byte `best` (they begin at 0 while best < 4).
constexpr unsigned tail_offset(unsigned best) {
    return best > 3 ? best - 3 : 0;
}

// The first entry of each chain: half the range away from the first
// positions, so that they find no candidate there. (With 0, the first
// position would be a candidate whose chain entry, 0, holds a walk in place.)
constexpr std::uint16_t kUnusedHead = 0x8000;

} // namespace

MatchFinder::MatchFinder(const EncoderSettings& settings, const CostModel& costs,
                         std::size_t size_hint)
    : m_settings(settings), m_costs(costs),
      m_hash_shift(32 - (size_hint == 0 ? kMaxHashBits
                                        : std::clamp<unsigned>(
                                              static_cast<unsigned>(std::bit_width(size_hint)), 10,
                                              kMaxHashBits))),
      m_head(std::size_t{1} << (32 - m_hash_shift), kUnusedHead),
      m_short_head(std::size_t{1} << std::min(kShortHashBits, 32 - m_hash_shift)),
      m_prev(new std::uint16_t[kDictionaryBytes]) {
    // A chain entry of 0 holds a walk in place until its budget ends: the
    // budget is never unbounded.
    m_settings.max_chain = std::max<std::uint16_t>(m_settings.max_chain, 1);
}

void MatchFinder::set_input(const std::uint8_t* data, std::size_t size, bool complete) {
    m_data = data;
    m_size = static_cast<std::uint32_t>(size);
    m_complete = complete;
}

void MatchFinder::slide(std::uint32_t delta) {
    m_pos -= delta;
    m_size -= delta;
}

inline MatchFinder::Candidates MatchFinder::insert(std::uint32_t pos) {
    Candidates c{kFar, kFar};
    const std::uint8_t* p = m_data + pos;
    const auto here = static_cast<std::uint16_t>(pos);
    if (pos + 4 <= m_size) {
        const std::uint32_t h = (load32(p) * 0x9E3779B1U) >> m_hash_shift;
        c.chain = link(here, m_head[h]);
        m_prev[pos & kWindowMask] = step_of(here, m_head[h]);
        m_head[h] = here;
    }
    const std::uint32_t h3 =
        ((prefix3(p) * 0x9E3779B1U) >> 20) & static_cast<std::uint32_t>(m_short_head.size() - 1);
    c.short_match = link(here, m_short_head[h3]);
    m_short_head[h3] = here;
    return c;
}

void MatchFinder::insert_run(std::uint32_t from, std::uint32_t to) {
    // Four bytes at each position of the run but near the end of the input.
    const std::uint32_t fast_to = std::min(to, m_size >= 4 ? m_size - 3 : 0);
    if (fast_to > from) {
        insert_covered(from, fast_to);
    }
    for (std::uint32_t q = std::max(from, fast_to); q < to && q + kMinMatch <= m_size; ++q) {
        insert(q);
    }
}

inline void MatchFinder::insert_covered(std::uint32_t from, std::uint32_t to) {
    const std::uint8_t* data = m_data;
    std::uint16_t* head = m_head.data();
    std::uint16_t* short_head = m_short_head.data();
    std::uint16_t* prev = m_prev.get();
    const unsigned shift = m_hash_shift;
    const std::uint32_t short_mask = static_cast<std::uint32_t>(m_short_head.size() - 1);
    std::uint32_t q = from;
    // The three-byte table takes only the last positions of a long run: a
    // match of three pays only when near, and those are the nearest for
    // what follows (the chains take every position).
    const std::uint32_t short_from = to > from + kShortRunTail ? to - kShortRunTail : from;
#pragma GCC unroll 4
    for (; q < short_from; ++q) {
        const auto here = static_cast<std::uint16_t>(q);
        const std::uint32_t h = (load32(data + q) * 0x9E3779B1U) >> shift;
        prev[q & kWindowMask] = step_of(here, head[h]);
        head[h] = here;
    }
#pragma GCC unroll 2
    for (; q < to; ++q) {
        const std::uint32_t v = load32(data + q);
        const auto here = static_cast<std::uint16_t>(q);
        const std::uint32_t h = (v * 0x9E3779B1U) >> shift;
        prev[q & kWindowMask] = step_of(here, head[h]);
        head[h] = here;
        const std::uint32_t h3 = ((prefix3(data + q, v) * 0x9E3779B1U) >> 20) & short_mask;
        short_head[h3] = here;
    }
}

inline bool MatchFinder::short_match_pays(std::uint32_t pos, unsigned length,
                                          unsigned distance) const {
    unsigned literal_bits = 0;
    for (unsigned i = 0; i < length; ++i) {
        literal_bits += m_costs.literal[m_data[pos + i]];
    }
    return m_costs.match_bits(length, distance - 1) < literal_bits;
}

unsigned MatchFinder::longest_match(std::uint32_t pos, unsigned max_length, Candidates cand,
                                    unsigned best, unsigned& distance) const {
    if (max_length < kMinMatch || best >= max_length) {
        return 0;
    }
    // Nothing lies before the input, nor beyond the dictionary.
    const std::uint32_t reach = std::min<std::uint32_t>(pos, kDictionaryBytes);
    const std::uint8_t* scan = m_data + pos;
    unsigned found = 0;
    const unsigned floor = best;
    const unsigned nice = std::min<unsigned>(m_settings.nice_length, max_length);
    unsigned chain = m_settings.max_chain;
    // The lazy look, after a match, seldom finds a longer one (about one
    // time in eight): it walks half the chain, an eighth after a good match.
    if (best >= m_settings.good_length) {
        chain = std::max(1U, chain >> 3);
    } else if (best >= kMinMatch) {
        chain = std::max(1U, chain >> 1);
    }
    // The chain holds the distance from each position to the one before; the
    // walk keeps both the distance and the position it reaches.
    std::uint32_t d = cand.chain;
    if (max_length < 4 || best >= nice) {
        d = kFar;
    }
    // The two bytes ending at `best` tell most candidates apart at once;
    // best < max_length, so scan[best] is inside the input.
    const std::uint32_t head = max_length >= 4 ? load32(scan) : 0;
    std::uint16_t tail = load16(scan + best - 1);
    const std::uint8_t* tail_at = scan + best - 1;
    const std::uint16_t* prev = m_prev.get();
    std::uint32_t at = pos - d; // the candidate's position, masked when used
    while (d <= reach) {
        if (load16(tail_at - d) == tail && load32(scan - d) == head) {
            const unsigned length = common_length(scan - d, scan, max_length);
            if (length > best) {
                best = length;
                found = length;
                distance = d;
                if (length >= nice) {
                    break;
                }
                tail_at = scan + best - 1;
                tail = load16(tail_at);
            }
        }
        if (--chain == 0) {
            break;
        }
        const std::uint32_t step = prev[at & kWindowMask];
        d += step;
        at -= step;
    }
    // The three-byte prefix table offers what the chains (of four) miss.
    if (found == 0 && floor < kMinMatch && cand.short_match <= reach) {
        const std::uint8_t* m = scan - cand.short_match;
        if (m[0] == scan[0] && m[1] == scan[1] && m[2] == scan[2]) {
            found = common_length(m, scan, max_length);
            distance = cand.short_match;
        }
    }
    // A short, far match may cost more than the literals it stands for.
    if (found != 0 && found <= kShortMatch && !short_match_pays(pos, found, distance)) {
        return 0;
    }
    return found;
}

// The parse while more than kMaxMatch bytes lie ahead: the decisions of the
// general loop below, with the tables and the parse state in locals, the
// search and the insertions written out, and every search of full length.
std::size_t MatchFinder::parse_fast(Token* out, std::size_t max_tokens, SymbolFrequencies& freq) {
    if (m_size - m_pos <= kMaxMatch) {
        return 0;
    }
    const auto limit = static_cast<std::uint32_t>(m_size - kMaxMatch);
    const std::uint8_t* const data = m_data;
    std::uint16_t* const head = m_head.data();
    std::uint16_t* const short_head = m_short_head.data();
    std::uint16_t* const prev = m_prev.get();
    const unsigned shift = m_hash_shift;
    const auto short_mask = static_cast<std::uint32_t>(m_short_head.size() - 1);
    const unsigned lazy = m_settings.lazy_length;
    const unsigned good = m_settings.good_length;
    const unsigned nice = std::min<unsigned>(m_settings.nice_length, kMaxMatch);
    const unsigned full_chain = m_settings.max_chain;
    const unsigned half_chain = std::max(1U, full_chain >> 1);
    const unsigned short_chain = std::max(1U, full_chain >> 3);
    std::uint32_t* const literal_freq = freq.literal.data();
    std::uint32_t* const position_freq = freq.position.data();
    Token* const out_end = out + max_tokens;
    Token* at_out = out;
    std::uint32_t pos = m_pos;
    bool pending = m_pending;
    unsigned prev_length = m_prev_length;
    unsigned prev_distance = m_prev_distance;

    while (at_out < out_end && pos < limit) {
        // Enter pos into both tables.
        const std::uint8_t* const scan = data + pos;
        const std::uint32_t v = load32(scan);
        const auto here = static_cast<std::uint16_t>(pos);
        const std::uint32_t h = (v * 0x9E3779B1U) >> shift;
        const std::uint16_t last = head[h];
        prev[pos & kWindowMask] = step_of(here, last);
        head[h] = here;
        const std::uint32_t h3 = ((prefix3(scan, v) * 0x9E3779B1U) >> 20) & short_mask;
        const std::uint16_t last3 = short_head[h3];
        short_head[h3] = here;

        // The longest match here longer than the pending one (or 2).
        unsigned length = 0;
        unsigned distance = 0;
        if (!pending || prev_length < lazy) {
            const unsigned floor = pending ? std::max(prev_length, 2U) : 2U;
            unsigned best = floor;
            const std::uint32_t reach = std::min<std::uint32_t>(pos, kDictionaryBytes);
            // Distances of 0 and beyond `reach` are none: one test.
            const std::uint32_t d = static_cast<std::uint16_t>(here - last);
            if (best < nice && d - 1U < reach) {
                unsigned chain = floor >= kMinMatch ? half_chain : full_chain;
                chain = floor >= good ? short_chain : chain;
                // Candidates by their position; the walk ends below `low`.
                const auto low = static_cast<std::int64_t>(pos - reach);
                auto cand = static_cast<std::int64_t>(pos - d);
                // The four bytes ending at `best` (while best < 4, the first
                // four) tell most candidates apart at once.
                const std::uint8_t* tail_base = data + tail_offset(best);
                std::uint32_t tail = load32(scan + tail_offset(best));
                for (;;) {
                    if (load32(tail_base + cand) == tail && load32(data + cand) == v) {
                        const unsigned n = common_length(data + cand, scan, kMaxMatch);
                        if (n > best) {
                            best = n;
                            length = n;
                            distance = static_cast<unsigned>(pos - cand);
                            if (n >= nice) {
                                break;
                            }
                            tail_base = data + tail_offset(best);
                            tail = load32(scan + tail_offset(best));
                        }
                    }
                    if (--chain == 0) {
                        break;
                    }
                    cand -= prev[cand & kWindowMask];
                    if (cand < low) {
                        break;
                    }
                }
            }
            if (length == 0 && floor < kMinMatch) {
                const std::uint32_t d3 = static_cast<std::uint16_t>(here - last3);
                if (d3 - 1U < reach && prefix3(scan - d3) == prefix3(scan, v)) {
                    length = common_length(scan - d3, scan, kMaxMatch);
                    distance = d3;
                }
            }
            if (length != 0 && length <= kShortMatch && !short_match_pays(pos, length, distance)) {
                length = 0;
            }
        }

        if (pending && prev_length >= kMinMatch) {
            if (length > prev_length && length <= prev_length + 2) {
                // Barely longer: worth a literal only if the bits say so.
                const unsigned a = m_costs.match_bits(prev_length, prev_distance - 1) +
                                   (length + 1 - prev_length) * kCoveredBits;
                const unsigned b =
                    m_costs.literal[data[pos - 1]] + m_costs.match_bits(length, distance - 1);
                if (a <= b) {
                    length = 0;
                }
            }
            if (length <= prev_length) {
                const Token t = match_token(prev_length, prev_distance);
                *at_out++ = t;
                ++literal_freq[token_symbol(t)];
                ++position_freq[offset_symbol(token_offset(t))];
                // The match began at pos - 1; enter the positions it covers.
                const std::uint32_t end = pos - 1 + prev_length;
                insert_covered(pos + 1, end);
                pos = end;
                pending = false;
                prev_length = 0;
                continue;
            }
        }
        if (pending) {
            const std::uint8_t byte = data[pos - 1];
            *at_out++ = literal_token(byte);
            ++literal_freq[byte];
        }
        pending = true;
        prev_length = length;
        prev_distance = distance;
        ++pos;
    }
    m_pos = pos;
    m_pending = pending;
    m_prev_length = prev_length;
    m_prev_distance = prev_distance;
    return static_cast<std::size_t>(at_out - out);
}

std::size_t MatchFinder::parse(Token* out, std::size_t max_tokens, SymbolFrequencies& freq) {
    std::size_t added = parse_fast(out, max_tokens, freq);
    while (added < max_tokens && (m_pos < m_size || m_pending)) {
        if (!m_complete && m_size - m_pos < kMaxMatch) {
            break; // the match here may reach bytes still to come
        }
        unsigned length = 0;
        unsigned distance = 0;
        if (m_pos < m_size) {
            if (m_pos + kMinMatch <= m_size) {
                const Candidates cand = insert(m_pos);
                if ((!m_pending || m_prev_length < m_settings.lazy_length)) {
                    const unsigned floor = m_pending ? std::max(m_prev_length, 2U) : 2U;
                    const auto max_length =
                        static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, m_size - m_pos));
                    length = longest_match(m_pos, max_length, cand, floor, distance);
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
                length = 0;
            }
        }
        if (m_pending && m_prev_length >= kMinMatch && length <= m_prev_length) {
            const Token t = match_token(m_prev_length, m_prev_distance);
            out[added++] = t;
            ++freq.literal[token_symbol(t)];
            ++freq.position[offset_symbol(token_offset(t))];
            // The match began at m_pos - 1; enter the positions it covers.
            const std::uint32_t end = m_pos - 1 + m_prev_length;
            insert_run(m_pos + 1, end);
            m_pos = end;
            m_pending = false;
            m_prev_length = 0;
            continue;
        }
        if (m_pending) {
            out[added++] = literal_token(m_data[m_pos - 1]);
            ++freq.literal[m_data[m_pos - 1]];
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
