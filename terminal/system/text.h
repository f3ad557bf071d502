#pragma once
// Shift-JIS (code page 932) to UTF-8 for what the terminal reports to the
// outside: transcripts, mismatch reports, screen descriptions. A byte the
// code page cannot map becomes U+FFFD.

#include <string>
#include <string_view>

namespace terminal {

std::string utf8_from_sjis(std::string_view sjis);

} // namespace terminal
