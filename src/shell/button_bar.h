#pragma once
// The title area's button bar: one Help button whose press sends the main
// window command 0x4B9. The table handed over is 28 bytes: a
// 16-bit count, one entry (a 10-byte label and its 16-bit command) and 14
// zero bytes.

#include "platform/types.h"

#include <array>
#include <cstdint>

namespace shell {

inline constexpr std::size_t kHelpButtonTableBytes = 28;

// 0: count (1); 2: label "  ﾍﾙﾌﾟ  " in Shift-JIS, NUL-padded to 10 bytes;
// 12: command 0x4B9; 14: 14 zero bytes.
inline constexpr std::array<std::uint8_t, kHelpButtonTableBytes> kHelpButtonTable = {
    0x01, 0x00,                                                 // count
    0x20, 0x20, 0xCD, 0xD9, 0xCC, 0xDF, 0x20, 0x20, 0x00, 0x00, // label
    0xB9, 0x04,                                                 // command
};

// Service 128 for the window; the bar goes to button_bar. 1: made.
std::uint16_t create_button_bar(platform::WindowHandle window);

// Service 130 with the Help button table (which 0) or a null table (any
// other value). Answers the service's result, 0 on failure.
std::uint16_t set_button_bar_buttons(std::uint16_t which);

} // namespace shell
