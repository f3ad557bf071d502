#include "docstore/private/bytes.h"

#include <cstring>

namespace docstore::detail {

std::size_t text_length(const char* text, std::size_t size) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t n = 0;
    while (n < size && text[n] != '\0') {
        ++n;
    }
    return n;
}

void copy_text(char* dest, std::size_t size, const char* text, std::size_t limit) {
    if (size == 0) {
        return;
    }
    std::size_t n = text_length(text, limit < size - 1 ? limit : size - 1);
    if (n > 0) {
        std::memmove(dest, text, n);
    }
    std::memset(dest + n, 0, size - n);
}

void fill_field(char* field, std::size_t size, const char* text) {
    const std::size_t n = text_length(text, size);
    if (n > 0) {
        std::memmove(field, text, n);
    }
    std::memset(field + n, 0, size - n);
}

bool append_text(char* dest, std::size_t size, const char* text) {
    const std::size_t used = text_length(dest, size);
    const std::size_t n = text_length(text, SIZE_MAX);
    if (used >= size || n > size - 1 - used) {
        return false;
    }
    std::memcpy(dest + used, text, n);
    dest[used + n] = '\0';
    return true;
}

void copy_bytes(void* dest, const void* source, std::size_t count) {
    if (count > 0) {
        std::memmove(dest, source, count);
    }
}

void clear_bytes(void* dest, std::size_t count) {
    if (count > 0) {
        std::memset(dest, 0, count);
    }
}

const char* extension_of(const char* name, std::size_t size) {
    for (std::size_t i = 0; i < size && name[i] != '\0'; ++i) {
        if (name[i] == '.') {
            return name + i + 1;
        }
    }
    return nullptr;
}

} // namespace docstore::detail
