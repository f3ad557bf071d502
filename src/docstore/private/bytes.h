#pragma once
// Little-endian fields and the bounded text copies the store's buffers go
// through. None of them writes past the size it is given.

#include <cstddef>
#include <cstdint>

namespace docstore::detail {

inline std::uint16_t get_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Length of `text` up to its NUL, at most `size`.
std::size_t text_length(const char* text, std::size_t size);

// Copies `text` (up to its NUL, at most `limit` bytes) into `dest` of
// `size` bytes, keeping at most size - 1 and zeroing the rest, so `dest`
// always ends in NUL. A null text gives an empty one.
void copy_text(char* dest, std::size_t size, const char* text, std::size_t limit = SIZE_MAX);

// Puts `text` into a record field of `size` bytes: a text that fills the
// field is kept without NUL; the rest of the field is zeroed.
void fill_field(char* field, std::size_t size, const char* text);

// Appends `text` to the NUL-terminated text in `dest`; false, leaving
// `dest` as it was, when it does not fit.
bool append_text(char* dest, std::size_t size, const char* text);

void copy_bytes(void* dest, const void* source, std::size_t count);
void clear_bytes(void* dest, std::size_t count);

// The text after the first "." of a name (within `size` bytes), or null.
const char* extension_of(const char* name, std::size_t size);

// Upper-case single-byte letter for the case-blind comparison.
inline std::uint8_t fold_case(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - ('a' - 'A')) : b;
}

} // namespace docstore::detail
