#pragma once
// The terminal's standard title bar along the top 21 rows of the main
// window: the tool's bitmap and title on the left, the power icon and the
// clock (or the backup-battery warning) on the right. The main window hands
// it every message it does not consume; a 10-second timer keeps the status
// area current.

#include "platform/types.h"

#include <cstdint>

namespace titlebar {

// What the start-up hands the bar. The pointers are kept, not copied: what
// they point at must live as long as the window.
struct TitleFrame {
    std::uint16_t instance = 0;   // app_instance
    const void* bitmap = nullptr; // from service 92; null: none
    const char* title = nullptr;  // Shift-JIS, NUL-terminated; null: none
    std::uint16_t flag = 0;       // bit 0: show the clock as text
};

inline constexpr std::uint16_t kShowClockText = 0x0001;
inline constexpr std::uint16_t kClockTimer = 0xF000;
inline constexpr std::uint16_t kClockIntervalMs = 10000;

// System notifications the bar answers.
inline constexpr std::uint16_t kPowerNotice = 0x48; // wParam 2: power changed
inline constexpr std::uint16_t kStatusNotice = 0x508;
inline constexpr std::uint16_t kRedrawStatus = 0x509;

// The last drawn values start where no real reading can be, so that the
// first update always draws.
inline constexpr std::uint8_t kNeverDrawn = 99;

struct TitleBarState {
    TitleFrame title_frame{};
    platform::WindowHandle title_window = 0;
    std::uint16_t clock_timer_active = 0;
    char clock_text[6]{}; // "%2d:%02d"
    std::uint8_t last_hour = kNeverDrawn;
    std::uint8_t last_minute = kNeverDrawn;
    std::uint16_t last_backup_state = 0;
    std::uint16_t last_power_state = kNeverDrawn;
};

extern TitleBarState title_bar;

// Back to the state of a fresh start (the entry and tests call it); the
// clock's kept time difference is reset with it.
void reset_title_bar_state();

std::uint32_t title_bar_procedure(platform::WindowHandle window, std::uint16_t message,
                                  std::uint16_t wparam, platform::LParam lparam);

// Keeps a copy of the frame; paints the bar at once when the window exists.
// Returns 1.
std::uint16_t set_up_title_bar(const TitleFrame* frame);

void start_clock_timer(platform::WindowHandle window);
void paint_title_bar(platform::WindowHandle window);

// Mode 0 draws only what changed since the last drawing, mode 1 everything.
void draw_status_area(platform::WindowHandle window, platform::ContextHandle dc,
                      std::uint16_t mode);
void draw_power_icon(platform::WindowHandle window, platform::ContextHandle dc, std::uint16_t mode);
void draw_backup_warning(platform::WindowHandle window, platform::ContextHandle dc);
// Loads `name` from the system's shared module into a far block of its size
// and copies width x height pixels of it to (x, y). A picture that cannot be
// had leaves the place as it was.
void draw_named_bitmap(platform::WindowHandle window, platform::ContextHandle dc, const char* name,
                       std::uint16_t width, std::uint16_t height, std::int16_t x, std::int16_t y);

} // namespace titlebar
