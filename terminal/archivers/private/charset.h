#pragma once
// Shift-JIS (code page 932) and UTF-8 for names crossing into libarchive,
// and a scope in which libarchive's locale is UTF-8: with it, names given in
// UTF-8 leave as CP932 bytes and CP932 headers arrive as UTF-8. The
// conversions of names are the terminal's one pair, the strict
// `cp932_to_utf8` and `utf8_to_cp932` of text/cp932.h.

#include "text/cp932.h"

#include <locale.h>

namespace terminal::archivers {

// Sets this thread's character type locale to UTF-8 while it lives.
class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;
    bool active() const { return m_locale != nullptr; }

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

} // namespace terminal::archivers
