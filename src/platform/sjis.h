#pragma once
// Shift-JIS (code page 932) text for the tool. The sources are UTF-8; the
// tool's texts are Shift-JIS bytes at run time. `sjis` converts a literal
// once and keeps the result for the whole run.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The lead bytes of double-byte characters: 0x81-0x9F and 0xE0-0xFC.
constexpr bool is_sjis_lead_byte(std::uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converts UTF-8 to Shift-JIS; a character the code page lacks becomes "?".
std::string to_sjis(std::u8string_view utf8);

// The Shift-JIS form of a literal, NUL-terminated, converted on first use
// and valid until the program ends.
const char* sjis(const char8_t* utf8_literal);

} // namespace platform
