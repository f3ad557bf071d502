/*
 * Turns the text of a size option into a byte count: a trailing unit letter sets a multiplier, the
 * characters before it must all be decimal digits, and the product is capped instead of wrapping.
 * Only malformed text gives an empty result and fills `error`; a number that is too large still
 * counts as a size.
 */
#include "sizes.h"

#include "messages.h"

#include <charconv>
#include <limits>

namespace app {

std::optional<Size> parse_size(std::string_view text, HostSize host, std::string& error) {
    if (host == HostSize::Allowed && text == "host") {
        return Size{0, true};
    }
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k':
            unit = std::uint64_t{1} << 10;
            break;
        case 'M':
        case 'm':
            unit = std::uint64_t{1} << 20;
            break;
        case 'G':
        case 'g':
            unit = std::uint64_t{1} << 30;
            break;
        default:
            break;
        }
    }
    // A unit of 1 means no letter was found, so the whole text is the number. "2048K" leaves
    // "2048" with unit 1024; a lone "K" leaves nothing and is refused below.
    const std::string_view digits = unit == 1 ? text : text.substr(0, text.size() - 1);
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t number = 0;
    const char* end = digits.data() + digits.size();
    const auto [rest, failed] = std::from_chars(digits.data(), end, number);
    // from_chars takes no sign and no space; every character must be a digit.
    const bool whole = !digits.empty() && rest == end &&
                       (failed == std::errc() || failed == std::errc::result_out_of_range);
    if (!whole) {
        error = host == HostSize::Allowed
                    ? fill(tr("a size is bytes with an optional K, M or G, or host; not \"{}\""),
                           {text})
                    : fill(tr("a size is bytes with an optional K, M or G; not \"{}\""), {text});
        return std::nullopt;
    }
    // from_chars leaves `number` at 0 when it overflows, so without the first test a huge number
    // would read as 0 bytes. Dividing the limit keeps the product from wrapping: for G the
    // quotient is 17179869183, so "17179869184G" gives the largest size.
    if (failed == std::errc::result_out_of_range || number > kLargest / unit) {
        return Size{kLargest, false};
    }
    return Size{number * unit, false};
}

} // namespace app
