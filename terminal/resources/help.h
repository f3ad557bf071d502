#pragma once
// The tool's help text, ZORVELT.UHP: Shift-JIS lines ending in CR LF, as
// the store's initialisation writes it beside the tool and the help
// service shows it.

#include <string>

namespace terminal {

inline constexpr const char* kHelpFileName = "ZORVELT.UHP";

std::string help_file_bytes();

} // namespace terminal
