#pragma once
// Text a person types on the desktop comes as UTF-8; fields of the
// terminal take Shift-JIS (code page 932). Characters the code page lacks
// are left out rather than turned into a mark that could mean something
// to the tool (such as "?" in a file name).

#include <string>
#include <string_view>

namespace terminal {

std::string sjis_from_typed(std::string_view utf8);

} // namespace terminal
