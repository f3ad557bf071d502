#include "core/sjis_text.h"

#include "platform/sjis.h"

namespace core {

namespace {
std::uint8_t byte_at(const char* text, std::uint16_t i) {
    return static_cast<std::uint8_t>(text[i]);
}
} // namespace

std::uint16_t is_trail_byte(const char* text, std::uint16_t position) {
    std::uint16_t i = 0;
    while (i < position) {
        if (platform::is_sjis_lead_byte(byte_at(text, i))) {
            if (i + 1 == position) {
                return 1;
            }
            i = static_cast<std::uint16_t>(i + 2);
        } else {
            ++i;
        }
    }
    return 0;
}

std::uint16_t name_start(const char* text, std::uint16_t length) {
    std::uint16_t start = 0;
    bool second_byte = false;
    // One forward pass gives the same answer as asking is_trail_byte for
    // every backslash, without the quadratic rescans.
    for (std::uint16_t i = 0; i < length; ++i) {
        if (second_byte) {
            second_byte = false;
            continue;
        }
        const std::uint8_t b = byte_at(text, i);
        if (platform::is_sjis_lead_byte(b)) {
            second_byte = true;
        } else if (b == 0x5C) {
            start = static_cast<std::uint16_t>(i + 1);
        }
    }
    return start;
}

void upper_case_bounded(char* text, std::uint16_t size) {
    std::uint16_t i = 0;
    while (i < size && text[i] != '\0') {
        const std::uint8_t b = byte_at(text, i);
        if (platform::is_sjis_lead_byte(b)) {
            // A lead byte whose second byte would lie past the field stops here.
            if (i + 1 >= size || text[i + 1] == '\0') {
                return;
            }
            i = static_cast<std::uint16_t>(i + 2);
            continue;
        }
        text[i] = upper_byte(text[i]);
        ++i;
    }
}

void upper_case(char* text) {
    upper_case_bounded(text, 0xFFFF);
}

} // namespace core
