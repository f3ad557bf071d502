#pragma once
// The launch sequence: on the start-up message it prepares the window,
// reads the tool table and then decides what the run does: the tool-menu
// registration, a configured direct command, or the job. Every way ends
// by posting the finish message.

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace shell {

void launch_sequence(platform::WindowHandle window);

// Focus, title bitmap buffer, button bar, title frame, the store, and no
// left-over work files. 1: ready; 0: failed (message 21 when the button
// bar could not be made).
std::uint16_t prepare_main_window(platform::WindowHandle window);

inline constexpr std::size_t kDirectCommandBytes = 256;

// Runs the command configured for linkage.operation with the selected
// document's path in place of "%1". 1: a command was configured (and run,
// or refused with a message); 0: none configured.
std::uint16_t run_direct_command();

// Composes the direct command into `buffer` (256 bytes). 1: a command is
// there; 0: none configured; -1: the document path does not fit after the
// command text or holds a character that would change the command line.
std::int16_t compose_direct_command(char* buffer);

} // namespace shell
