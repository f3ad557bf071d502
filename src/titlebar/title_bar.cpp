/*
 * Keeps the one title bar in the shared title_bar state and answers its window's messages. The
 * frame and the window may arrive in either order: set_up_title_bar stores the frame and paints if
 * the window is known, while kCreate records the window and starts the timer. Timer ticks and
 * notices then redraw the status area alone; a paint message or a set-up call draws the whole bar.
 */
#include "titlebar/title_bar.h"

#include "core/fresh_start.h"
#include "platform/device.h"
#include "titlebar/clock.h"
#include "titlebar/private/places.h"

namespace titlebar {

TitleBarState title_bar;

void reset_title_bar_state() {
    core::start_afresh(title_bar);
    reset_clock_state();
}

namespace {

// The longest title the bar draws; more would not fit its 640 pixels.
constexpr std::uint16_t kTitleMaxBytes = 255;

std::uint16_t title_length(const char* title) {
    std::uint16_t n = 0;
    // Counts bytes, not characters, and stops at the limit even without a NUL: a 300-byte title
    // gives 255. The limit is tested first, so title[255] is not read.
    while (n < kTitleMaxBytes && title[n] != '\0') {
        ++n;
    }
    return n;
}

void status_update(platform::WindowHandle window, std::uint16_t mode) {
    const platform::ContextHandle dc = platform::svc::get_context(window);
    draw_status_area(window, dc, mode);
    platform::svc::release_context(window, dc);
}

} // namespace

std::uint32_t title_bar_procedure(platform::WindowHandle window, std::uint16_t message,
                                  std::uint16_t wparam, platform::LParam lparam) {
    TitleBarState& s = title_bar;
    switch (message) {
    case platform::msg::kCreate:
        s.title_window = window;
        start_clock_timer(window);
        // Leaves the switch instead of returning, so the default procedure sees the creation
        // message too.
        break;
    case platform::msg::kDestroy:
        s.title_window = 0;
        if (s.clock_timer_active != 0) {
            // Cleared together with the timer so that a later kCreate can start one again;
            // start_clock_timer does nothing while the flag is set.
            s.clock_timer_active = 0;
            platform::svc::stop_timer(window, kClockTimer);
        }
        return 0;
    case platform::msg::kPaint:
        paint_title_bar(window);
        return 0;
    case kPowerNotice:
        if (s.clock_timer_active != 0 && wparam == 2) {
            status_update(window, 0);
        }
        return 0;
    case platform::msg::kTimer:
        if (s.clock_timer_active != 0 && wparam == kClockTimer) {
            status_update(window, 0);
        }
        return 0;
    case kStatusNotice:
        if (s.clock_timer_active != 0) {
            status_update(window, 0);
        }
        return 0;
    case kRedrawStatus:
        status_update(window, 1);
        return 0;
    default:
        break;
    }
    return platform::svc::default_procedure(window, message, wparam, lparam);
}

void start_clock_timer(platform::WindowHandle window) {
    // Both kCreate and set_up_title_bar come here, so the flag keeps the timer from being started
    // twice.
    if (title_bar.clock_timer_active == 0) {
        title_bar.clock_timer_active = 1;
        platform::svc::start_timer(window, kClockTimer, kClockIntervalMs);
    }
}

std::uint16_t set_up_title_bar(const TitleFrame* frame) {
    // A null frame keeps the one stored earlier and still repaints.
    if (frame != nullptr) {
        title_bar.title_frame = *frame;
    }
    if (title_bar.title_window != 0) {
        start_clock_timer(title_bar.title_window);
        paint_title_bar(title_bar.title_window);
    }
    return 1;
}

void paint_title_bar(platform::WindowHandle window) {
    using namespace place;
    const TitleFrame& frame = title_bar.title_frame;
    const platform::ContextHandle dc = platform::svc::get_context(window);
    // Each of these four calls returns the value it replaced; they are put back in reverse order
    // before the context is released.
    const std::uint16_t kept_font = platform::svc::select_object(dc, kTitleFont);
    const std::uint16_t kept_mode = platform::svc::set_background_mode(dc, kOpaque);
    const std::uint16_t kept_colour = platform::svc::set_draw_color(dc, kBackground);
    const std::uint16_t kept_pen = platform::svc::select_object(dc, kStartPen);

    platform::svc::fill_rect(dc, &kBar);
    if (frame.bitmap != nullptr) {
        const platform::ContextHandle memory =
            platform::svc::make_memory_context(window, kMemoryContextKind);
        platform::svc::put_bitmap(memory, frame.bitmap);
        platform::svc::block_copy(dc, kBitmapX, kBitmapY, kBitmapSide, kBitmapSide, memory, 0, 0);
        platform::svc::delete_memory_context(memory);
    }
    if (frame.title != nullptr) {
        platform::svc::set_draw_color(dc, kText);
        platform::svc::draw_text(dc, kTitleX, kTitleY, frame.title, title_length(frame.title));
    }
    // The fill above covered the old status area, so mode 1 is needed; mode 0 would leave
    // unchanged parts undrawn.
    draw_status_area(window, dc, 1);
    platform::svc::select_object(dc, kLinePen);
    platform::svc::move_to(dc, 0, kLineY);
    platform::svc::line_to(dc, kLineRight, kLineY);

    platform::svc::select_object(dc, kept_pen);
    platform::svc::set_draw_color(dc, kept_colour);
    platform::svc::set_background_mode(dc, kept_mode);
    platform::svc::select_object(dc, kept_font);
    platform::svc::release_context(window, dc);
}

} // namespace titlebar
