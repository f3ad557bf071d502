/*
 * Compresses an input held whole in memory: it lists the matches of each position, hands the lists
 * to a search that settles the tokens and where blocks are cut, and writes the resulting blocks to
 * one bit stream. The lists depend on the data and the dictionary size alone, not on prices, so
 * they are built once and serve the whole search. They are passed as plain pointers and must stay
 * alive while it runs. An empty input gives an empty stream.
 */
#include "lh5/reference.h"

#include "lh5/private/block_search.h"
#include "lh5/private/bytes.h"
#include "lh5/private/match_collector.h"
#include "lh5/private/optimal_parse.h"

#include <algorithm>
#include <memory>

namespace lh5 {

namespace {

using detail::Match;
using detail::MatchLists;
using detail::Token;

// Every position's matches: exact chains of three-byte prefixes, each walked
// to the end of the dictionary (or to a match of the longest length).
MatchLists all_matches(std::span<const std::uint8_t> data, std::uint32_t dictionary) {
    constexpr std::uint32_t kNone = UINT32_MAX;
    const auto n = static_cast<std::uint32_t>(data.size());
    MatchLists lists;
    lists.clear();
    lists.starts.reserve(n + 1);
    // One head for each possible three-byte prefix (2^24 of them, 64 MiB), so no two prefixes
    // share a chain.
    std::vector<std::uint32_t> head(std::size_t{1} << 24, kNone);
    std::vector<std::uint32_t> prev(n, kNone);
    const std::uint8_t* const d = data.data();
    for (std::uint32_t pos = 0; pos < n; ++pos) {
        if (pos + kMinMatch <= n) {
            std::uint32_t& h = head[detail::prefix3(d + pos)];
            const unsigned max_length = std::min<std::uint32_t>(kMaxMatch, n - pos);
            unsigned best = kMinMatch - 1;
            const std::size_t first = lists.matches.size();
            lists.matches.resize(first + detail::kMaxMatchesAt);
            Match* const at = lists.matches.data() + first;
            unsigned found = 0;
            for (std::uint32_t c = h; c != kNone && pos - c <= dictionary; c = prev[c]) {
                // A longer match must agree at index `best`: with best 5, a candidate that differs
                // there matches five bytes at most. The index stays inside the data because the
                // walk ends once best reaches max_length.
                if (d[c + best] != d[pos + best]) {
                    continue;
                }
                const unsigned len = detail::common_length(d + c, d + pos, max_length);
                if (len > best) {
                    best = len;
                    found = detail::add_match(at, found, len, pos - c - 1);
                    if (len == max_length) {
                        break;
                    }
                }
            }
            lists.matches.resize(first + found);
            prev[pos] = h;
            h = pos;
        }
        // Positions too near the end for a match get an entry too, so starts[i + 1] exists for
        // each position.
        lists.starts.push_back(static_cast<std::uint32_t>(lists.matches.size()));
    }
    return lists;
}

} // namespace

std::vector<std::uint8_t> reference_stream(std::span<const std::uint8_t> data,
                                           const ReferenceSettings& settings) {
    std::vector<std::uint8_t> out;
    if (data.empty()) {
        return out;
    }
    const unsigned bits = dictionary_bits(settings.method);
    const MatchLists lists = all_matches(data, std::uint32_t{1} << bits);
    detail::SearchSettings search;
    search.format = detail::block_format(bits);
    search.rounds = settings.rounds;
    search.segment_tokens = settings.segment_tokens;
    detail::BlockSearch blocks;
    blocks.run(data.data(), static_cast<std::uint32_t>(data.size()), lists.starts.data(),
               lists.matches.data(), detail::Prices(), search);
    {
        detail::BitWriter writer(out);
        for (detail::Block& b : blocks.blocks()) {
            detail::write_block(
                b.plan, std::span<const Token>(blocks.tokens().data() + b.first_token, b.tokens),
                writer);
        }
        writer.flush();
    }
    return out;
}

} // namespace lh5
