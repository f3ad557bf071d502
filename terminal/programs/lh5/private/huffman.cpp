#include "lh5/private/huffman.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace lh5::detail {

namespace {

constexpr std::size_t kMaxSymbols = 512;

// In-place minimum-redundancy code lengths (Moffat and Katajainen): `a`
// holds frequencies in ascending order and receives the code lengths.
void minimum_redundancy(std::uint32_t* a, std::size_t n) {
    if (n == 1) {
        a[0] = 1;
        return;
    }
    a[0] += a[1];
    std::size_t root = 0;
    std::size_t leaf = 2;
    for (std::size_t next = 1; next < n - 1; ++next) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = static_cast<std::uint32_t>(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[n - 2] = 0;
    for (std::size_t next = n - 2; next-- > 0;) {
        a[next] = a[a[next]] + 1;
    }
    std::size_t available = 1;
    std::size_t used = 0;
    std::uint32_t depth = 0;
    std::ptrdiff_t r = static_cast<std::ptrdiff_t>(n) - 2;
    std::ptrdiff_t next = static_cast<std::ptrdiff_t>(n) - 1;
    while (available > 0) {
        while (r >= 0 && a[r] == depth) {
            ++used;
            --r;
        }
        while (available > used) {
            a[next--] = depth;
            --available;
        }
        available = 2 * used;
        ++depth;
        used = 0;
    }
}

} // namespace

unsigned build_lengths(std::span<const std::uint32_t> freq, std::span<std::uint8_t> lengths,
                       unsigned max_bits) {
    assert(freq.size() <= kMaxSymbols && lengths.size() == freq.size());
    // Sorted by frequency, ties by symbol: keys of frequency and symbol.
    // Only the first `used` entries of these arrays are read: they are not
    // cleared (a block plans several trees; clearing cost more than sorting).
    std::array<std::uint64_t, kMaxSymbols> keys;
    std::size_t used = 0;
    for (std::size_t s = 0; s < freq.size(); ++s) {
        lengths[s] = 0;
        if (freq[s] != 0) {
            keys[used++] = (static_cast<std::uint64_t>(freq[s]) << 16) | s;
        }
    }
    if (used < 2) {
        return static_cast<unsigned>(used);
    }
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(used));
    std::array<std::uint16_t, kMaxSymbols> symbols;
    std::array<std::uint32_t, kMaxSymbols> work;
    for (std::size_t i = 0; i < used; ++i) {
        symbols[i] = static_cast<std::uint16_t>(keys[i] & 0xFFFFU);
        work[i] = static_cast<std::uint32_t>(keys[i] >> 16);
    }
    minimum_redundancy(work.data(), used);

    // Too long codes: move leaves up while keeping the code complete, then
    // give the lengths out again, the shortest to the most frequent.
    std::array<std::uint32_t, 64> count{};
    for (std::size_t i = 0; i < used; ++i) {
        ++count[std::min<std::uint32_t>(work[i], 63)];
    }
    for (unsigned bits = 63; bits > max_bits; --bits) {
        while (count[bits] > 0) {
            unsigned j = bits - 2;
            while (count[j] == 0) {
                --j;
            }
            count[bits] -= 2;
            count[bits - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    std::size_t i = 0;
    for (unsigned bits = max_bits; bits >= 1; --bits) {
        for (std::uint32_t k = 0; k < count[bits]; ++k) {
            lengths[symbols[i++]] = static_cast<std::uint8_t>(bits);
        }
    }
    return static_cast<unsigned>(used);
}

void build_codes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
    std::array<std::uint32_t, 18> count{};
    for (std::uint8_t l : lengths) {
        ++count[l];
    }
    count[0] = 0;
    std::array<std::uint32_t, 18> next{};
    std::uint32_t code = 0;
    for (unsigned bits = 1; bits <= 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        codes[s] = lengths[s] == 0 ? 0 : static_cast<std::uint16_t>(next[lengths[s]]++);
    }
}

} // namespace lh5::detail
