#pragma once
// Runs a command line through the DOS command interpreter with its screen
// output captured: the console area is cleared, INT 10h goes to the console
// emulation for the run only, and afterwards the output stays on screen
// until the user presses a key; then the window repaints the area.

#include "platform/types.h"

#include <cstdint>

namespace runner {

// The interpreter's exit code (0 = success), or -1 when it could not be
// started.
std::int16_t run_captured(const char* command_line);

// Clears the console, points it at `window` and installs the hook; 1.
std::uint16_t start_console(platform::WindowHandle window);
// Removes the hook; `window` is not used.
void stop_console(platform::WindowHandle window);

// Whether "/c" and the command line fit the command tail DOS passes on.
bool fits_command_tail(const char* command_line);

// Runs COMSPEC with "/c" and the command line, holding a display context
// of the console window for the run; result as for run_captured.
std::int16_t run_interpreter(const char* command_line);

// Keeps the INT 10h vector found and installs the console's handler;
// unhooking sets the kept vector again.
void hook_video_interrupt();
void unhook_video_interrupt();

} // namespace runner
