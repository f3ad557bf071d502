/*
 * Converts Shift-JIS text to UTF-8 with one iconv converter, opened on the first call and shared
 * by later ones. If it cannot be opened, ASCII bytes pass through and each other byte becomes a
 * replacement character.
 */
#include "command/private/utf8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace terminal {

namespace {

// Code page 932 keeps 0x5C a backslash, as DOS paths need.
class Cp932ToUtf8 {
public:
    Cp932ToUtf8() : m_cd(iconv_open("UTF-8", "CP932")) {}
    ~Cp932ToUtf8() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    // A copy would close the same descriptor twice.
    Cp932ToUtf8(const Cp932ToUtf8&) = delete;
    Cp932ToUtf8& operator=(const Cp932ToUtf8&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

constexpr const char* kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string command_text_utf8(std::string_view sjis) {
    static Cp932ToUtf8 converter;
    std::string out;
    if (!converter.valid()) {
        for (const char c : sjis) {
            out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : kReplacement;
        }
        return out;
    }
    // Puts the shared converter back in its initial state, so nothing left from an earlier call
    // affects this text.
    iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    std::string input(sjis);
    char* in = input.data();
    std::size_t in_left = input.size();
    char chunk[256];
    while (in_left > 0) {
        char* o = chunk;
        std::size_t o_left = sizeof chunk;
        const std::size_t r = iconv(converter.handle(), &in, &in_left, &o, &o_left);
        out.append(chunk, sizeof chunk - o_left);
        // E2BIG only means the chunk is full, and the loop goes on with the rest. Other errors
        // skip one byte, so the loop always advances.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += kReplacement; // an unmappable or cut byte
            ++in;
            --in_left;
        }
    }
    return out;
}

} // namespace terminal
