#pragma once
// The system's text formatter (device service 99): the printf forms %d %i
// %u %x %X %c %s and %% with the flags - + blank 0 #, a width, a precision
// and the long marker l. Without l a number is the 16-bit value the tool's
// word would hold. The output never passes `capacity` bytes, NUL included.

#include "platform/service_args.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace terminal {

// Returns the length written, without the NUL.
std::size_t format_text(char* buffer, std::size_t capacity, std::string_view format,
                        std::span<const platform::args::FormatArg> arguments);

} // namespace terminal
