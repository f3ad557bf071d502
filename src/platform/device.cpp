/*
 * Formats text by packing the buffer, format and arguments into one service call.
 */
#include "platform/device.h"

namespace platform::svc {

std::uint16_t format_text(char* buffer, std::size_t capacity, const char* format,
                          std::initializer_list<args::FormatArg> arguments) { // 99
    // The span borrows the caller's list, which is valid only during the call.
    args::FormatText a{buffer, capacity, format,
                       std::span<const args::FormatArg>(arguments.begin(), arguments.size())};
    return static_cast<std::uint16_t>(call_service(a));
}

} // namespace platform::svc
