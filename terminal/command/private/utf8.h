#pragma once
// Shift-JIS command lines as UTF-8 for the event log.

#include <string>
#include <string_view>

namespace terminal {

// A byte the code page cannot map becomes U+FFFD.
std::string command_text_utf8(std::string_view sjis);

} // namespace terminal
