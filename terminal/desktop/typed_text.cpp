#include "desktop/typed_text.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace terminal {

namespace {

iconv_t no_converter() {
    return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}

// The length of the UTF-8 sequence that starts with this byte; 1 for a
// byte that starts none, so that it is skipped alone.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0) {
        return lead <= 0xEF ? 3 : 1;
    }
    if (lead >= 0xC2) {
        return 2;
    }
    return 1;
}

} // namespace

std::string sjis_from_typed(std::string_view utf8) {
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == no_converter()) {
        // Without the converter only ASCII is certain.
        std::string out;
        for (const char c : utf8) {
            if (static_cast<unsigned char>(c) < 0x80) {
                out += c;
            }
        }
        return out;
    }
    std::string input(utf8);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::string out;
    std::array<char, 256> chunk{};
    while (in_left > 0) {
        char* o = chunk.data();
        std::size_t o_left = chunk.size();
        const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(chunk.data(), chunk.size() - o_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Unmappable, malformed or cut short: leave that character out.
            // A cut sequence ends at the first byte that continues none.
            const std::size_t length = sequence_length(static_cast<unsigned char>(*in));
            std::size_t skip = 1;
            while (skip < length && skip < in_left &&
                   (static_cast<unsigned char>(in[skip]) & 0xC0U) == 0x80U) {
                ++skip;
            }
            in += skip;
            in_left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace terminal
