#pragma once
// Sizes on the command line (a drive's capacity, a card image's size), read
// by one rule for every option that takes one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// What a size says: a count of bytes, or the host's free space.
struct Size {
    std::uint64_t bytes = 0;
    bool host = false; // "host": the free space of the host's file system
};

// Whether an option takes "host" for its size.
enum class HostSize : std::uint8_t { Refused, Allowed };

// Reads "512", "2048K", "4M" or "1G" (K, M, G in either case: powers of
// 1024) and, where allowed, "host". A number past what 64 bits hold reads
// as the largest size, which each option's own range then refuses. Empty
// when the text is no size, with `error` saying what one is.
std::optional<Size> parse_size(std::string_view text, HostSize host, std::string& error);

} // namespace app
