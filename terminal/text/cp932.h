#pragma once
// Code page 932 (Shift-JIS with 0x5C a backslash, as DOS paths need) and
// Unicode. The strict conversions fail on what the other side cannot
// represent; the lenient ones always give text, with a mark or a gap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// Strict: no result for a sequence the other side lacks, a malformed or cut
// one, or a NUL (no name on either side holds one).
std::optional<std::string> cp932_to_utf8(std::string_view sjis);
std::optional<std::string> utf8_to_cp932(std::string_view utf8);

// For reports: a byte that does not decode becomes U+FFFD.
std::string cp932_to_utf8_replacing(std::string_view sjis);

// For typed text: a character the code page lacks, or a malformed or cut
// sequence, is left out rather than turned into a mark that could mean
// something to the tool (such as "?" in a file name).
std::string utf8_to_cp932_dropping(std::string_view utf8);

// The code point of a double-byte character (lead byte high), 0 when the
// code page has none.
std::uint32_t cp932_code_point(std::uint16_t code);

} // namespace terminal
