#include "text/cp932.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace terminal {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// An iconv handle keeps state between the calls of one conversion and may
// not be shared by threads: each thread gets its own, opened once.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

// "CP932", never "SHIFT_JIS": the latter reads 0x5C as a yen sign.
const Converter& from_cp932() {
    thread_local const Converter converter("UTF-8", "CP932");
    return converter;
}

const Converter& to_cp932() {
    thread_local const Converter converter("CP932", "UTF-8");
    return converter;
}

const Converter& cp932_to_utf32() {
    thread_local const Converter converter("UTF-32LE", "CP932");
    return converter;
}

enum class OnFault { Fail, Replace };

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

// How many bytes of UTF-8 to leave out at `in`: the sequence it starts,
// or less where a cut one ends at the first byte that continues none.
std::size_t utf8_skip(const char* in, std::size_t in_left) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(*in));
    std::size_t skip = 1;
    while (skip < length && skip < in_left &&
           (static_cast<unsigned char>(in[skip]) & 0xC0U) == 0x80U) {
        ++skip;
    }
    return skip;
}

// Runs `text` through the converter onto `out`; false when a sequence it
// cannot convert ends it (only with OnFault::Fail).
bool convert(iconv_t cd, std::string_view text, OnFault on_fault, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh state
    std::string input(text);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::array<char, 256> chunk{};
    while (in_left > 0) {
        char* o = chunk.data();
        std::size_t o_left = chunk.size();
        const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(chunk.data(), chunk.size() - o_left);
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL: unmappable, malformed or cut short.
        if (on_fault == OnFault::Fail) {
            return false;
        }
        out += kReplacement;
        ++in;
        --in_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

bool is_ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

std::optional<std::string> strict(const Converter& converter, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (std::all_of(text.begin(), text.end(), is_ascii)) {
        return std::string(text); // the same bytes in both
    }
    std::string out;
    if (!converter.valid() || !convert(converter.handle(), text, OnFault::Fail, out)) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::optional<std::string> cp932_to_utf8(std::string_view sjis) {
    return strict(from_cp932(), sjis);
}

// The code page maps a few characters one way only (the yen sign and the
// overline to 0x5C and 0x7E, the em dash to the horizontal bar's code):
// they would come back as other characters, 0x5C even as a path
// separator, so they count as lacking.
std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    std::optional<std::string> sjis = strict(to_cp932(), utf8);
    if (sjis && strict(from_cp932(), *sjis) != utf8) {
        return std::nullopt;
    }
    return sjis;
}

std::string cp932_to_utf8_replacing(std::string_view sjis) {
    std::string out;
    const Converter& converter = from_cp932();
    if (!converter.valid()) {
        // Without the converter only ASCII is certain.
        for (const char c : sjis) {
            if (is_ascii(c)) {
                out += c;
            } else {
                out += kReplacement;
            }
        }
        return out;
    }
    convert(converter.handle(), sjis, OnFault::Replace, out);
    return out;
}

std::string utf8_to_cp932_dropping(std::string_view utf8) {
    std::string out;
    // One character at a time, so that what converts one way only is left
    // out as what does not convert at all.
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = utf8_skip(utf8.data() + at, utf8.size() - at);
        if (const auto sjis = utf8_to_cp932(utf8.substr(at, length))) {
            out += *sjis;
        }
        at += length;
    }
    return out;
}

std::uint32_t cp932_code_point(std::uint16_t code) {
    const Converter& converter = cp932_to_utf32();
    if (!converter.valid()) {
        return 0;
    }
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    unsigned char out[4] = {};
    char* in_at = in;
    auto* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    // Exactly one code point, or none.
    if (iconv(converter.handle(), &in_at, &in_left, &out_at, &out_left) ==
            static_cast<std::size_t>(-1) ||
        out_left != 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

} // namespace terminal
