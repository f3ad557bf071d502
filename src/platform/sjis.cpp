/*
 * Turns UTF-8 into Shift-JIS by decoding one code point at a time and looking it up in a table by
 * Unicode value; ASCII skips the table. sjis wraps to_sjis with a cache, so the pointers it
 * returns stay usable.
 */
#include "platform/sjis.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace platform {

namespace {

struct CodePair {
    std::uint16_t unicode;
    std::uint16_t sjis;
};

// The rows must be in ascending unicode order, or the binary search in to_sjis misses entries.
constexpr CodePair kUnicodeToSjis[] = {
#include "cp932_table.inc"
};

// Decodes one UTF-8 sequence at `pos`; malformed input yields U+FFFD.
char32_t next_code_point(std::u8string_view text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07U;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        // The offending byte is not consumed, so it starts the next sequence: bytes C3 41 give
        // U+FFFD and then "A".
        if (pos >= text.size() || (static_cast<std::uint8_t>(text[pos]) & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        // For the bytes E3 81 82, cp goes 0x3, 0xC1, 0x3042.
        cp = (cp << 6) | (static_cast<std::uint8_t>(text[pos++]) & 0x3FU);
    }
    return cp;
}

} // namespace

std::string to_sjis(std::u8string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = next_code_point(utf8, pos);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const auto* end = std::end(kUnicodeToSjis);
        const auto* it =
            std::lower_bound(std::begin(kUnicodeToSjis), end, cp,
                             [](const CodePair& p, char32_t c) { return p.unicode < c; });
        if (cp > 0xFFFF || it == end || it->unicode != cp) {
            out.push_back('?');
        } else if (it->sjis <= 0xFF) {
            out.push_back(static_cast<char>(it->sjis));
        } else {
            // High byte first: 0x82A0 is written as 0x82, 0xA0.
            out.push_back(static_cast<char>(it->sjis >> 8));
            out.push_back(static_cast<char>(it->sjis & 0xFF));
        }
    }
    return out;
}

const char* sjis(const char8_t* utf8_literal) {
    // Keyed by the literal's address: each literal is converted once.
    static std::map<const char8_t*, std::unique_ptr<std::string>> converted;
    // Pass literals only: a buffer reused at the same address would get back its first text. The
    // string sits behind a pointer and is not changed again, so c_str stays valid as the map
    // grows.
    auto& slot = converted[utf8_literal];
    if (!slot) {
        slot = std::make_unique<std::string>(to_sjis(utf8_literal));
    }
    return slot->c_str();
}

} // namespace platform
