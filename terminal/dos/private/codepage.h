#pragma once
// Code page 932 at the host boundary: DOS names are Shift-JIS, host names
// UTF-8. Both directions are strict: a byte sequence either side cannot
// represent fails rather than turning into something else.

#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

class Cp932 {
public:
    Cp932();
    ~Cp932();
    Cp932(const Cp932&) = delete;
    Cp932& operator=(const Cp932&) = delete;

    std::optional<std::string> to_utf8(std::string_view sjis) const;
    std::optional<std::string> to_sjis(std::string_view utf8) const;

private:
    static std::optional<std::string> convert(iconv_t cd, std::string_view in);
    // Code page 932 keeps 0x5C a backslash; plain "SHIFT_JIS" would make it a yen sign.
    iconv_t m_to_utf8;
    iconv_t m_to_sjis;
};

} // namespace terminal
