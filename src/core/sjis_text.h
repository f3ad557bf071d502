#pragma once
// Shift-JIS aware helpers on the tool's texts: where a double-byte
// character's second byte is, where a path's last real backslash is, and
// the upper-casing that paths, names and configuration lines get.

#include <cstdint>

namespace core {

// 1 when the byte at `position` is the second byte of a double-byte
// character, scanning from the start of `text`; else 0.
std::uint16_t is_trail_byte(const char* text, std::uint16_t position);

// The index just after the last backslash of the first `length` bytes that
// is no second byte of a double-byte character; 0 when there is none.
std::uint16_t name_start(const char* text, std::uint16_t length);

// The upper case of a single-byte letter a-z; every other byte as it is.
// Only for bytes known to stand alone (no second byte of a pair).
inline char upper_byte(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

// Upper-cases single-byte a-z in place up to the NUL, stepping over every
// double-byte character whole, so its second byte is never changed.
void upper_case(char* text);

// The same over at most `size` bytes (for fields that may lack a NUL).
void upper_case_bounded(char* text, std::uint16_t size);

} // namespace core
