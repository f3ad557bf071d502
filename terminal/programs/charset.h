#pragma once
// Shift-JIS (code page 932) and UTF-8 for names crossing into libarchive,
// and a scope in which libarchive's locale is UTF-8: with it, names given in
// UTF-8 leave as CP932 bytes and CP932 headers arrive as UTF-8.

#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace terminal::archivers {

// Exact conversions; nullopt when a character has no counterpart.
std::optional<std::string> cp932_to_utf8(std::string_view sjis);
std::optional<std::string> utf8_to_cp932(std::string_view utf8);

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
