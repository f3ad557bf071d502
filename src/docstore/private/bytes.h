#pragma once
// The byte helpers of the store's records beside core's bounded texts and
// little-endian fields. None of them writes past the size it is given.

#include "core/bounded_text.h"
#include "core/little_endian.h"

#include <cstddef>
#include <cstdint>

namespace docstore::detail {

// Puts `text` into a record field of `size` bytes: a text that fills the
// field is kept without NUL; the rest of the field is zeroed.
void fill_field(char* field, std::size_t size, const char* text);

void copy_bytes(void* dest, const void* source, std::size_t count);

// The text after the first "." of a name (within `size` bytes), or null.
const char* extension_of(const char* name, std::size_t size);

} // namespace docstore::detail
