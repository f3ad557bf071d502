#pragma once
// The tool's numbered user messages and the message box that shows them.
// The table is one block of 45 slots of 120 bytes; slot n holds message n
// as NUL-terminated Shift-JIS, zero-filled (slot 0 stays empty). Every
// error, warning and question the tool asks the user goes through here.

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr std::uint16_t kMessageCount = 44;
inline constexpr std::size_t kMessageSlotBytes = 120;
inline constexpr std::size_t kMessageSlots = kMessageCount + 1;

// The start of the table block (slot 0), converted to Shift-JIS on first use.
const char* message_table();

// Slot n of the table: message n for 1-44; the empty slot 0 for any other n.
const char* message_text(std::uint16_t number);

// Shows message `number` in a message box of `style` (0 one button, 4 yes/no,
// 5 retry/cancel) owned by `owner` (service 61) and answers the button. A
// number outside 1-44 shows nothing and answers 0.
std::uint16_t show_message(platform::WindowHandle owner, std::uint16_t number, std::uint16_t style);

} // namespace core
