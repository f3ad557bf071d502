/*
 * Puts the console emulation's text on the screen as pixels. The emulation calls in for each
 * character it draws and each scroll, while the runner clears the area before a run and has it
 * repainted afterwards. Both sides share console_state: the window, colours and cell size used
 * here come from it, and drawing a character writes the cell size back. Only the picture is
 * handled here; the emulation moves its own line buffer to match.
 */
#include "runner/console_display.h"

#include "core/process.h"
#include "platform/device.h"

namespace runner {

namespace {

using platform::Rect;

Rect client_of(platform::WindowHandle window) {
    Rect client{};
    platform::svc::client_rect(window, &client);
    return client;
}

// Coordinates are computed as int and narrowed here without a range check, so callers must keep
// results within 16 bits.
std::int16_t px(int value) {
    return static_cast<std::int16_t>(value);
}

void fill_with_console_background(const Rect& area) {
    const ConsoleState& s = console_state;
    const platform::ContextHandle dc = platform::svc::get_context(s.console_window);
    platform::svc::set_background_color(dc, s.console_background);
    platform::svc::set_draw_color(dc, s.console_background);
    platform::svc::fill_rect(dc, &area);
    platform::svc::release_context(s.console_window, dc);
}

} // namespace

void paint_console_area(platform::WindowHandle window, std::uint16_t mode) {
    if (mode != 0 && mode != 1) {
        return;
    }
    // The size comes from the main window even though the drawing goes to `window`, so the two
    // should be the same window.
    const Rect c = client_of(core::process.main_window);
    if (mode == 0) {
        // The rightmost 44 pixels of the bottom strip are not ours to paint.
        const Rect upper{c.left, c.top, c.right, px(c.bottom - kBottomStripHeight)};
        const Rect strip{c.left, px(c.bottom - (kBottomStripHeight - 1)),
                         px(c.right - kBottomStripUnpainted), c.bottom};
        platform::PaintRecord paint{};
        const platform::ContextHandle dc = platform::svc::begin_paint(window, &paint);
        const std::uint16_t kept = platform::svc::set_draw_color(dc, kWindowBackground);
        platform::svc::fill_rect(dc, &upper);
        platform::svc::fill_rect(dc, &strip);
        platform::svc::set_draw_color(dc, kept);
        platform::svc::end_paint(window, &paint);
        return;
    }
    const Rect area{c.left, px(c.top + kConsoleTop), c.right, px(c.bottom - kBottomStripHeight)};
    const platform::ContextHandle dc = platform::svc::get_context(window);
    const std::uint16_t kept = platform::svc::set_draw_color(dc, console_state.console_background);
    platform::svc::fill_rect(dc, &area);
    platform::svc::set_draw_color(dc, kept);
    platform::svc::release_context(window, dc);
}

void refresh_console_area(std::uint16_t mode) {
    const platform::WindowHandle window = core::process.main_window;
    if (mode == 1) {
        paint_console_area(window, 1);
        return;
    }
    Rect area = client_of(window);
    area.top = px(area.top + kConsoleTop);
    area.bottom = px(area.bottom - kBottomStripHeight);
    platform::svc::invalidate(window, &area, 1);
    platform::svc::update(window);
}

void draw_console_cells(std::uint16_t x, std::uint16_t y, const std::uint8_t* text,
                        std::uint16_t count, bool set_colours) {
    ConsoleState& s = console_state;
    const platform::ContextHandle dc = platform::svc::get_context(s.console_window);
    platform::svc::select_object(dc, kConsoleFont);
    // The emulation's cursor steps and the scroll distances below read this size, so it must stay
    // in step with the font selected above.
    s.cell_size = kCellSize;
    // The emulation passes true for a double-byte pair and false for a single byte.
    if (set_colours) {
        platform::svc::set_background_color(dc, s.console_background);
        platform::svc::set_draw_color(dc, s.console_text_color);
    }
    platform::svc::draw_text(dc, px(x), px(y), reinterpret_cast<const char*>(text), count);
    platform::svc::release_context(s.console_window, dc);
}

void scroll_console_picture(const Rect& area, std::int16_t dy, const Rect& vacated) {
    platform::svc::scroll(console_state.console_window, 0, dy, &area);
    // The fill has to come second: until the scroll is done, the vacated rows still hold picture
    // that must move.
    fill_with_console_background(vacated);
}

void scroll_console_picture_one() {
    const Rect c = client_of(console_state.console_window);
    const int cell = console_state.cell_size;
    // Starts at row 1, so row 1 lands on row 0 and nothing is moved above the console.
    const Rect area{c.left, px(kConsoleTop + cell), px(kConsoleRight), px(kConsoleBottom)};
    const Rect last_row{c.left, px(kConsoleBottom - cell + 1), c.right, px(kConsoleBottom)};
    scroll_console_picture(area, px(-cell), last_row);
}

void scroll_console_picture_window(std::uint16_t rows, std::uint16_t top, std::uint16_t bottom,
                                   std::uint16_t left, std::uint16_t right,
                                   ScrollDirection direction) {
    const int cell = console_state.cell_size;
    // Right and bottom name the last pixel of the last cell: with 8-pixel cells, columns 0 to 79
    // span x 0 to 639.
    const Rect window{px(cell * left), px(cell * top + kConsoleTop), px(cell * right + cell - 1),
                      px(cell * bottom + kConsoleTop + cell - 1)};
    const int height_rows = bottom - top + 1;
    const int distance = rows * cell;
    // `rows` is at least 1 here, as the emulation turns 0 into the full height.
    if (rows >= height_rows) {
        fill_with_console_background(window); // nothing of it stays
        return;
    }
    // The system's scroll moves a rectangle's picture anywhere in the
    // client area, so only the rows that stay inside the window are handed
    // to it: the rows that scroll out of the window must not land above or
    // below it.
    Rect moved = window;
    // Example with 8-pixel cells, rows 5 to 10 and a scroll of 2 (16 pixels): up, rows 7 to 10
    // move to 5 to 8 and rows 9 and 10 are blanked; down, rows 5 to 8 move to 7 to 10 and rows 5
    // and 6 are blanked.
    Rect vacated = window;
    if (direction == ScrollDirection::Up) {
        moved.top = px(window.top + distance);
        vacated.top = px(window.bottom - distance + 1);
    } else {
        moved.bottom = px(window.bottom - distance);
        vacated.bottom = px(window.top + distance - 1);
    }
    scroll_console_picture(moved, px(direction == ScrollDirection::Up ? -distance : distance),
                           vacated);
}

} // namespace runner
