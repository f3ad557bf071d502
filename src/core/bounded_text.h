#pragma once
// The bounded copies every fixed text buffer of the tool goes through. Each
// takes the destination's full size in bytes, never writes past it and
// always leaves a NUL inside it; each answers how many bytes it kept.

#include <cstddef>
#include <cstdint>

namespace core {

// Length of `text` up to its NUL, but at most `size` bytes (for fields that
// may lack one). A null text is empty, here and in the copies below.
std::size_t bounded_length(const char* text, std::size_t size);

// Copies at most `limit` bytes of `source` (up to its NUL) into `dest` of
// `size` bytes, keeping at most size - 1. Bytes past the copy are zeroed.
std::size_t copy_text(char* dest, std::size_t size, const char* source,
                      std::size_t limit = SIZE_MAX);

// As copy_text, but a cut never splits a Shift-JIS double-byte character:
// a lead byte whose second byte would fall outside is dropped too.
std::size_t copy_text_whole_chars(char* dest, std::size_t size, const char* source,
                                  std::size_t limit = SIZE_MAX);

// Appends all of `source` to the text in `dest` of `size` bytes and
// answers 1; when it does not fit whole, leaves `dest` as it was and
// answers 0.
std::uint16_t append_text(char* dest, std::size_t size, const char* source);

// Clears `size` bytes.
void clear_bytes(void* dest, std::size_t size);

} // namespace core
