/*
 * Copies texts and bytes for the store's fixed-size record fields and finds a name's extension.
 */
#include "docstore/private/bytes.h"

#include <cstring>

namespace docstore::detail {

void fill_field(char* field, std::size_t size, const char* text) {
    const std::size_t n = core::bounded_length(text, size);
    // memmove must not be given a null pointer, even for zero bytes.
    if (n > 0) {
        std::memmove(field, text, n);
    }
    std::memset(field + n, 0, size - n);
}

void copy_bytes(void* dest, const void* source, std::size_t count) {
    if (count > 0) {
        std::memmove(dest, source, count);
    }
}

const char* extension_of(const char* name, std::size_t size) {
    // The bound is tested first because a full field has no NUL.
    for (std::size_t i = 0; i < size && name[i] != '\0'; ++i) {
        if (name[i] == '.') {
            return name + i + 1;
        }
    }
    return nullptr;
}

} // namespace docstore::detail
