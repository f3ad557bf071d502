#pragma once
// The main window: its procedure is the switchboard of the whole tool.
// Creation posts the start-up message, which runs the launch sequence;
// commands start the job or show help; the finish message hands control
// back to the calling application; the rest goes on to the title bar.

#include "platform/types.h"

#include <cstdint>

namespace shell {

// Private messages the tool posts to its main window (both parameters 0).
inline constexpr std::uint16_t kStartUpMessage = 0x52C;
inline constexpr std::uint16_t kFinishMessage = 0x52E;

inline constexpr const char* kMainWindowClass = "MainWin";

std::uint32_t main_window_procedure(platform::WindowHandle window, std::uint16_t message,
                                    std::uint16_t wparam, platform::LParam lparam);

// Hands a message the window does not consume to the title bar, which
// passes what it does not draw on to the terminal's default procedure.
std::uint32_t pass_on(platform::WindowHandle window, std::uint16_t message, std::uint16_t wparam,
                      platform::LParam lparam);

// Releases what the run holds and deletes the work files. Returns 1.
std::uint16_t clean_up(platform::WindowHandle window);

// Deletes the batch and work files on the main unit and on the card,
// ignoring failures.
void delete_work_files();

// Starts the application the tool returns to (service 102).
void finish();

} // namespace shell
