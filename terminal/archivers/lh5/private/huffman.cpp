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

// Sorts keys of (frequency << 16 | symbol), entered in symbol order, by
// frequency and then symbol: few by insertion, many by a stable radix sort
// of the frequency's bytes (no comparisons to mispredict).
void sort_by_frequency(std::uint64_t* keys, std::size_t n) {
    if (n <= 32) {
        for (std::size_t i = 1; i < n; ++i) {
            const std::uint64_t k = keys[i];
            std::size_t j = i;
            for (; j > 0 && keys[j - 1] > k; --j) {
                keys[j] = keys[j - 1];
            }
            keys[j] = k;
        }
        return;
    }
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        most |= keys[i];
    }
    std::array<std::uint64_t, kMaxSymbols> other;
    std::uint64_t* from = keys;
    std::uint64_t* to = other.data();
    for (unsigned shift = 16; shift < 64 && (most >> shift) != 0; shift += 8) {
        std::array<std::uint32_t, 256> start{};
        for (std::size_t i = 0; i < n; ++i) {
            ++start[(from[i] >> shift) & 0xFFU];
        }
        std::uint32_t sum = 0;
        for (auto& s : start) {
            const std::uint32_t c = s;
            s = sum;
            sum += c;
        }
        for (std::size_t i = 0; i < n; ++i) {
            to[start[(from[i] >> shift) & 0xFFU]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != keys) {
        std::copy(from, from + n, keys);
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
        keys[used] = (static_cast<std::uint64_t>(freq[s]) << 16) | s; // kept when used
        used += freq[s] != 0 ? 1U : 0U;
    }
    if (used < 2) {
        return static_cast<unsigned>(used);
    }
    std::array<std::uint16_t, kMaxSymbols> symbols;
    std::array<std::uint32_t, kMaxSymbols> work;
    sort_by_frequency(keys.data(), used);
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
