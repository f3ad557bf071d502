/*
 * Copies and appends text within fixed buffers, measuring first with bounded_length so that no
 * read or write runs past its limit. The copies shorten a text that is too long, while append_text
 * refuses it whole.
 */
#include "core/bounded_text.h"

#include "platform/sjis.h"

#include <cstring>

namespace core {

std::size_t bounded_length(const char* text, std::size_t size) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t n = 0;
    while (n < size && text[n] != '\0') {
        ++n;
    }
    return n;
}

std::size_t copy_text(char* dest, std::size_t size, const char* source, std::size_t limit) {
    if (size == 0) {
        return 0;
    }
    // Size is at least 1 here, so size - 1 cannot wrap, and it reserves the byte for the NUL.
    std::size_t keep = size - 1 < limit ? size - 1 : limit;
    keep = source != nullptr ? bounded_length(source, keep) : 0;
    if (keep > 0) {
        std::memmove(dest, source, keep);
    }
    std::memset(dest + keep, 0, size - keep);
    return keep;
}

std::size_t copy_text_whole_chars(char* dest, std::size_t size, const char* source,
                                  std::size_t limit) {
    if (size == 0) {
        return 0;
    }
    const std::size_t room = size - 1 < limit ? size - 1 : limit;
    const std::size_t length = source != nullptr ? bounded_length(source, room + 1) : 0;
    std::size_t keep = 0;
    while (keep < length && keep < room) {
        const auto byte = static_cast<std::uint8_t>(source[keep]);
        const std::size_t step = platform::is_sjis_lead_byte(byte) ? 2 : 1;
        // Two pairs with room for 3 bytes keep 2, since the second would end at 4. The length test
        // drops a lead byte that stands right before the NUL.
        if (keep + step > room || keep + step > length) {
            break;
        }
        keep += step;
    }
    if (keep > 0) {
        std::memmove(dest, source, keep);
    }
    std::memset(dest + keep, 0, size - keep);
    return keep;
}

std::uint16_t append_text(char* dest, std::size_t size, const char* source) {
    const std::size_t used = bounded_length(dest, size);
    const std::size_t extra = bounded_length(source, SIZE_MAX);
    // An equal count is refused because the NUL needs a byte: with size 8 and 5 used, 2 more fit
    // but 3 do not.
    if (used >= size || extra >= size - used) {
        return 0;
    }
    if (extra > 0) {
        std::memcpy(dest + used, source, extra);
    }
    dest[used + extra] = '\0';
    return 1;
}

void clear_bytes(void* dest, std::size_t size) {
    if (size > 0) {
        std::memset(dest, 0, size);
    }
}

} // namespace core
