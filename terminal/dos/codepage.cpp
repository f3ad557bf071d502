/*
 * Converts text between CP932 and UTF-8 through two iconv descriptors that live as long as the
 * object. Both directions share one routine, which gives either the whole converted string or
 * nothing. The descriptors hold conversion state even though the methods are const, so calls on
 * one object must not overlap.
 */
#include "dos/private/codepage.h"

#include <cerrno>

namespace terminal {

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
}

Cp932::Cp932() : m_to_utf8(iconv_open("UTF-8", "CP932")), m_to_sjis(iconv_open("CP932", "UTF-8")) {}

Cp932::~Cp932() {
    if (m_to_utf8 != kNoConverter) {
        iconv_close(m_to_utf8);
    }
    if (m_to_sjis != kNoConverter) {
        iconv_close(m_to_sjis);
    }
}

std::optional<std::string> Cp932::to_utf8(std::string_view sjis) const {
    return convert(m_to_utf8, sjis);
}

std::optional<std::string> Cp932::to_sjis(std::string_view utf8) const {
    return convert(m_to_sjis, utf8);
}

std::optional<std::string> Cp932::convert(iconv_t cd, std::string_view in) {
    // Tested before the ASCII shortcut, so a missing converter fails for plain text as well.
    if (cd == kNoConverter) {
        return std::nullopt;
    }
    bool ascii = true;
    for (char c : in) {
        if (c == '\0') {
            return std::nullopt;
        }
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        return std::string(in); // the same bytes in both code pages
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // fresh shift state
    // Half-width katakana grow most, from one byte to three, so four per input byte leaves room.
    std::string out(in.size() * 4 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
            return std::nullopt; // EILSEQ / EINVAL: not representable; E2BIG cannot happen
        }
    }
    if (iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // Drops the unused tail: one katakana gets 8 bytes, leaves 5 and keeps 3.
    out.resize(out.size() - dst_left);
    return out;
}

} // namespace terminal
