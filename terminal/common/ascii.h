#pragma once
// ASCII upper-casing for DOS names and words. DOS folds only the letters
// a-z; in Shift-JIS text the second byte of a double-byte character may
// look like one and must stay as it is.

#include <string>
#include <string_view>

namespace terminal {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every byte: for text known to be ASCII or compared only against ASCII.
std::string ascii_upper(std::string_view text);

// Single-byte letters of Shift-JIS text; double-byte characters kept whole
// (a lead byte at the very end stays as it is).
std::string sjis_upper(std::string_view sjis);

} // namespace terminal
