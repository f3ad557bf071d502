#pragma once
// The critical-error hook: a silent INT 24h handler that records what went
// wrong and answers "ignore", so a failing file operation just fails and
// the tool decides what to tell the user.

#include "platform/registers.h"

#include <cstdint>

namespace storage {

// The storage checks' state, reset by the entry and by tests.
struct StorageState {
    // 0: none since last cleared; else the DOS critical-error code + 1,
    // or 0xFF for a card power failure.
    std::uint16_t last_critical_error = 0;
    platform::InterruptHandler saved_int24 = nullptr; // the vector found at installation
    std::uint16_t int24_hooked = 0;                   // 1 while the handler is installed
    std::uint16_t main_window = 0; // owner of the messages shown for the whole tool
};

StorageState& storage_state();
void reset_storage_state();

// Clears the recorded error; installs the handler once, saving the vector.
void install_critical_error_hook();
// Restores the saved vector when installed.
void remove_critical_error_hook();

// The INT 24h routine: DI error code, AL drive, AH kind; answers AL = 0.
void critical_error_handler(platform::Registers& regs);

// The classes of a recorded error (last_file_error, classify_file_error).
namespace error_class {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kWriteProtected = 1;
inline constexpr std::int16_t kNotReady = 2;
inline constexpr std::int16_t kSectorNotFound = 3;
inline constexpr std::int16_t kCardPower = 4; // the card lost its power
inline constexpr std::int16_t kOtherDevice = -1;
} // namespace error_class

// The class of the recorded error (error_class).
std::int16_t last_file_error();
void clear_file_error();

} // namespace storage
