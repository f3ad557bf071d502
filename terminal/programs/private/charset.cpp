#include "programs/charset.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace terminal::archivers {

namespace {

// Both code pages keep the ASCII bytes as they are: most names never need
// the converter opened for them.
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out(in.size() * 3 + 4, '\0');
    std::string source(in);
    char* src = source.data();
    std::size_t src_left = source.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || src_left != 0) {
        return std::nullopt;
    }
    out.resize(out.size() - dst_left);
    return out;
}

} // namespace

std::optional<std::string> cp932_to_utf8(std::string_view sjis) {
    if (is_ascii(sjis)) {
        return std::string(sjis);
    }
    return convert("UTF-8", "CP932", sjis);
}

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    if (is_ascii(utf8)) {
        return std::string(utf8);
    }
    return convert("CP932", "UTF-8", utf8);
}

namespace {

// Made once: building a locale reads the system's locale files, far more
// work than one archive's names.
locale_t utf8_locale() {
    static const locale_t made = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l != nullptr ? l : newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
    }();
    return made;
}

} // namespace

Utf8Locale::Utf8Locale() {
    m_locale = utf8_locale();
    if (m_locale != nullptr) {
        m_previous = uselocale(m_locale);
    }
}

Utf8Locale::~Utf8Locale() {
    if (m_locale != nullptr) {
        uselocale(m_previous);
    }
}

} // namespace terminal::archivers
