#pragma once
// Closing the gaps of a listing, keeping its order.

#include <cstdint>

namespace docstore::detail {

// Walks the positions from the first; a position marked 1 takes the next
// later element marked 0 (whose mark becomes 1). Stops when none is left.
template <class T>
void close_gaps(T* list, std::uint8_t* marks, std::uint16_t n) {
    std::uint16_t next = 0;
    for (std::uint16_t i = 0; i < n; ++i) {
        if (marks[i] == 0) {
            continue;
        }
        if (next <= i) {
            next = static_cast<std::uint16_t>(i + 1);
        }
        while (next < n && marks[next] == 1) {
            ++next;
        }
        if (next == n) {
            return;
        }
        list[i] = list[next];
        marks[i] = 0;
        marks[next] = 1;
    }
}

} // namespace docstore::detail
