#pragma once
// The main window's commands: 0x4B7 runs the job the linkage file asked
// for and then posts the finish message; 0x4B9 (the Help button) shows
// the tool's help. Any other command does nothing.

#include "platform/types.h"

#include <cstdint>

namespace shell {

inline constexpr std::uint16_t kJobCommand = 0x4B7;
inline constexpr std::uint16_t kHelpCommand = 0x4B9;

// The help file, named bare: the help service finds it beside the program.
inline constexpr const char* kHelpFile = "ZORVELT.UHP";
inline constexpr std::uint16_t kHelpTopic = 1000;

void handle_command(platform::WindowHandle window, std::uint16_t command);

// The two jobs; each answers 1 whatever happened (failures are shown).
std::uint16_t compress_job(platform::WindowHandle window);
std::uint16_t decompress_job(platform::WindowHandle window);

} // namespace shell
