/*
 * Draws the right end of the title bar: the power picture and, beside it, the clock or the
 * backup-battery warning. draw_status_area is the entry for both; it compares fresh readings with
 * the last ones kept in title_bar and, in mode 0, leaves an unchanged part alone. A part that is
 * drawn is first filled with the background, so that the old picture or text is gone. The pictures
 * come from the shared module through a far block held just for the copy.
 */
#include "platform/device.h"
#include "storage/far_memory.h"
#include "titlebar/clock.h"
#include "titlebar/private/places.h"
#include "titlebar/title_bar.h"

namespace titlebar {

namespace {

using namespace place;

struct PowerPicture {
    std::uint16_t state;
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::int16_t x;
    std::int16_t y;
};

// State 3 and any state not listed leave the area empty.
constexpr PowerPicture kPowerPictures[] = {
    {0, "BTL0", 34, 16, 569, 2},
    {1, "BTL1", 34, 16, 569, 2},
    {2, "BTL2", 34, 16, 569, 2},
    {4, "AC", 14, 14, 579, 3},
};

bool backup_warns(std::uint16_t backup) {
    return backup == 2 || backup == 3;
}

void fill_with_background(platform::ContextHandle dc, const platform::Rect& area) {
    // Each setter returns the former value; the context belongs to the caller, so both are put
    // back before returning.
    const std::uint16_t kept_mode = platform::svc::set_background_mode(dc, kOpaque);
    const std::uint16_t kept_colour = platform::svc::set_draw_color(dc, kBackground);
    platform::svc::fill_rect(dc, &area);
    platform::svc::set_draw_color(dc, kept_colour);
    platform::svc::set_background_mode(dc, kept_mode);
}

// Dark on the left and top edges, light on the right and bottom.
void draw_sunken_frame(platform::ContextHandle dc, const platform::Rect& r) {
    const std::uint16_t kept_pen = platform::svc::select_object(dc, kDarkPen);
    // The path runs from the bottom left up and to the right, then on with the light pen from the
    // top right corner, so no second move_to is needed.
    platform::svc::move_to(dc, r.left, r.bottom);
    platform::svc::line_to(dc, r.left, r.top);
    platform::svc::line_to(dc, r.right, r.top);
    platform::svc::select_object(dc, kLightPen);
    platform::svc::line_to(dc, r.right, r.bottom);
    platform::svc::line_to(dc, r.left, r.bottom);
    platform::svc::select_object(dc, kept_pen);
}

void draw_clock_text(platform::ContextHandle dc) {
    const std::uint16_t kept_mode = platform::svc::set_background_mode(dc, kOpaque);
    const std::uint16_t kept_font = platform::svc::select_object(dc, kClockFont);
    const std::uint16_t kept_colour = platform::svc::set_draw_color(dc, kText);
    platform::svc::draw_text(dc, static_cast<std::int16_t>(kClock.left + 2),
                             static_cast<std::int16_t>(kClock.top + 3), title_bar.clock_text, 5);
    platform::svc::set_draw_color(dc, kept_colour);
    platform::svc::select_object(dc, kept_font);
    platform::svc::set_background_mode(dc, kept_mode);
}

} // namespace

void draw_status_area(platform::WindowHandle window, platform::ContextHandle dc,
                      std::uint16_t mode) {
    TitleBarState& s = title_bar;
    // The icon keeps its own check for change, so it must come before the early return below; a
    // power change within the same minute would otherwise not be drawn.
    draw_power_icon(window, dc, mode);
    const std::uint16_t backup = platform::svc::backup_battery_state();
    ClockTime now;
    read_local_time(&now, 1);
    // Seconds are not compared, so of the 10-second timer's updates only about one in six redraws
    // the clock.
    if (mode == 0 && now.hour == s.last_hour && now.minute == s.last_minute &&
        backup == s.last_backup_state) {
        return;
    }
    s.last_backup_state = backup;
    s.last_minute = now.minute;
    s.last_hour = now.hour;
    // The buffer holds "hh:mm" exactly; a wild reading is cut, never spilt.
    platform::svc::format_text(
        s.clock_text, sizeof s.clock_text, "%2d:%02d",
        {platform::svc::fmt_signed(now.hour), platform::svc::fmt_signed(now.minute)});
    fill_with_background(dc, kClock);
    const bool show_text = (s.title_frame.flag & kShowClockText) != 0;
    // A backup warning gets the frame even with the clock text switched off, and takes the text's
    // place when it is on.
    if (show_text || backup_warns(backup)) {
        draw_sunken_frame(dc, kClock);
    }
    if (backup_warns(backup)) {
        draw_backup_warning(window, dc);
    } else if (show_text) {
        draw_clock_text(dc);
    }
}

void draw_power_icon(platform::WindowHandle window, platform::ContextHandle dc,
                     std::uint16_t mode) {
    TitleBarState& s = title_bar;
    const std::uint16_t state = platform::svc::power_state();
    if (state == s.last_power_state && mode == 0) {
        return;
    }
    s.last_power_state = state;
    fill_with_background(dc, kPowerIcon);
    for (const PowerPicture& p : kPowerPictures) {
        if (p.state == state) {
            draw_named_bitmap(window, dc, p.name, p.width, p.height, p.x, p.y);
            return;
        }
    }
}

void draw_backup_warning(platform::WindowHandle window, platform::ContextHandle dc) {
    // The 14 pixel picture covers columns 615 to 628, which leaves 10 free on each side in the
    // clock area 605 to 638.
    draw_named_bitmap(window, dc, "LITHIUM", 14, 14, 615, 3);
}

void draw_named_bitmap(platform::WindowHandle window, platform::ContextHandle dc, const char* name,
                       std::uint16_t width, std::uint16_t height, std::int16_t x, std::int16_t y) {
    const std::uint16_t size = platform::svc::bitmap_size(width, height, 2);
    void* buffer = storage::allocate_far_block(size);
    if (buffer == nullptr) {
        return;
    }
    // The picture is loaded into the block, so the block has to stay until block_copy is done and
    // the memory context is gone.
    const void* bitmap = platform::svc::load_bitmap(kSharedModule, name, buffer);
    if (bitmap != nullptr) {
        const platform::ContextHandle memory =
            platform::svc::make_memory_context(window, kMemoryContextKind);
        platform::svc::put_bitmap(memory, bitmap);
        platform::svc::block_copy(dc, x, y, static_cast<std::int16_t>(width),
                                  static_cast<std::int16_t>(height), memory, 0, 0);
        platform::svc::delete_memory_context(memory);
    }
    storage::release_far_block(&buffer);
}

} // namespace titlebar
