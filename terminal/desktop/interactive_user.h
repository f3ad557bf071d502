#pragma once
// The interactive user: the terminal's screen in a desktop window, the
// mouse as the pen and the keyboard as the terminal's keys. Each time the
// tool waits, the window shows the display's framebuffer and the agent
// does what the person does; the real time that passed goes by as the
// terminal's time, so its timers (the title bar's clock) run.

#include "display/display.h"
#include "system/user_agent.h"

#include <filesystem>
#include <memory>
#include <string>

namespace terminal {

inline constexpr int kDefaultDesktopScale = 2;

// Opens the desktop window, `scale` screen pixels to one terminal pixel
// (1 to 8). Null, with `error` telling why when given, when no desktop
// can be reached (for example neither DISPLAY nor WAYLAND_DISPLAY set).
// With `screens`, each wait whose screen differs from the last one saved
// leaves screen-NNN.png there (written whole before it takes its name).
std::unique_ptr<UserAgent> make_interactive_user(Display& display, int scale = kDefaultDesktopScale,
                                                 std::string* error = nullptr,
                                                 const std::filesystem::path& screens = {});

} // namespace terminal
