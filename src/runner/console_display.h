#pragma once
// The console on the screen: paints the main window's background on a paint
// message, clears the console area before a run, draws each character as the
// console stores it and moves the picture when it scrolls. Every drawing step
// takes its own display context and gives it back before it returns.

#include "platform/types.h"
#include "runner/console_emulation.h"

#include <cstdint>

namespace runner {

inline constexpr std::uint16_t kWindowBackground = 0x0700;
inline constexpr std::uint16_t kConsoleFont = 0x5000;
inline constexpr std::int16_t kBottomStripHeight = 18;
inline constexpr std::int16_t kBottomStripUnpainted = 44;

// Mode 0: paint message of `window` (upper area and bottom strip get the
// window background). Mode 1: clear the console area to the console
// background. Any other mode does nothing.
void paint_console_area(platform::WindowHandle window, std::uint16_t mode);

// Mode 1: clear the console area of the main window (paint mode 1); any
// other mode: invalidate it with erasing and repaint it at once.
void refresh_console_area(std::uint16_t mode);

// Draws `count` bytes of `text` (1, or 2 for a double-byte character) as one
// character at (x, y) in the console font; `set_colours` selects the console
// colours first, else the context's own colours stay.
void draw_console_cells(std::uint16_t x, std::uint16_t y, const std::uint8_t* text,
                        std::uint16_t count, bool set_colours);

// Moves the picture of `area` by dy and fills `vacated` with the console
// background.
void scroll_console_picture(const platform::Rect& area, std::int16_t dy,
                            const platform::Rect& vacated);

// The picture side of console_scroll_one: rows 1-24 up by one row, row 24
// blanked.
void scroll_console_picture_one();

// The picture side of console_scroll_window, with its edges already put in
// order and inside the text area.
void scroll_console_picture_window(std::uint16_t rows, std::uint16_t top, std::uint16_t bottom,
                                   std::uint16_t left, std::uint16_t right,
                                   ScrollDirection direction);

} // namespace runner
