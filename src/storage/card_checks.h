#pragma once
// The card checks: whether the card may be powered, whether a file can
// really be created on it (a probe file), and how a failed file operation
// becomes the right user message with an optional retry.

#include "platform/types.h"

#include <cstdint>

namespace storage {

// Flags of classify_file_error and check_card_writable.
namespace card_flag {
inline constexpr std::uint16_t kNotReady = 1;     // ask with message 3, retry/cancel
inline constexpr std::uint16_t kWriteProtect = 2; // ask with message 2, retry/cancel
inline constexpr std::uint16_t kOtherError = 8;   // show message 19
inline constexpr std::uint16_t kAll = 15;
} // namespace card_flag

// Answers of check_card_writable beside 0 and the error classes.
inline constexpr std::uint16_t kNoProbeName = 5; // every probe name is taken
// classify_file_error's answer when the user chose to retry.
inline constexpr std::int16_t kRetryAsked = 9;

// The owner of the messages the checks show on the tool's behalf (the
// main window); the entry sets it once the window exists.
void set_main_window(platform::WindowHandle window);
platform::WindowHandle main_window();

// 1: the card may be used; 0: not (message 1 shown).
std::uint16_t check_card_power();

// 0: a probe file could be created and deleted on the card; 4
// (error_class::kCardPower): card power refused; kNoProbeName; else
// classify_file_error's result.
std::uint16_t check_card_writable(platform::WindowHandle owner, std::uint16_t flags);

// 0: nothing to report (or not covered by the flags); kRetryAsked; else
// the error class. Clears the recorded error.
std::int16_t classify_file_error(platform::WindowHandle owner, std::uint16_t flags);

} // namespace storage
