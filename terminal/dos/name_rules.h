#pragma once
// DOS 8.3 names on the Shift-JIS side: validation, DOS-style truncation
// and upper-casing of a path component, the 11-byte blank-padded form that
// wildcard patterns are matched in, and which devices a program may open.

#include <array>
#include <string>
#include <string_view>

namespace terminal::dos_names {

using Fcb = std::array<char, 11>;

// Normalises one component ("readme.txt" -> "README.TXT"). Fails on an
// empty base name, a second dot, a control byte, a character DOS forbids
// or a broken double-byte character. With `truncate` over-long parts are
// cut to 8 and 3 bytes (never inside a double-byte character), else they
// fail. With `wildcards`, '*' and '?' are allowed.
bool normalise(std::string_view in, std::string& out, bool wildcards, bool truncate);

// The blank-padded NAME+EXT form; '*' fills the rest of its part with '?'.
Fcb fcb_form(std::string_view normalised);
bool fcb_match(const Fcb& pattern, const Fcb& name);

// "NUL" or "CON" (the devices a program may open), else empty.
std::string_view device_of(std::string_view normalised);

} // namespace terminal::dos_names
