#pragma once
// The console emulation: while an archiver runs, the INT 10h handler here
// takes the text-mode video calls of the interpreter and its programs, keeps
// the printed text in a 25 x 80 line buffer, follows Shift-JIS pairs, folds
// progress lines, and has every character drawn into the main window at once.

#include "platform/registers.h"
#include "platform/types.h"

#include <cstdint>

namespace runner {

inline constexpr std::uint16_t kConsoleRows = 25;
inline constexpr std::uint16_t kConsoleColumns = 80;
inline constexpr std::uint16_t kConsoleRowBytes = 81; // 80 cells and a NUL
inline constexpr std::uint16_t kConsoleTop = 21;      // y of row 0
inline constexpr std::uint16_t kConsoleRight = 639;   // last x of a row
inline constexpr std::uint16_t kConsoleBottom = 220;  // y past the last text row
inline constexpr std::uint8_t kCellSize = 8;

inline constexpr std::uint16_t kConsoleBackground = 0x0F00;
inline constexpr std::uint16_t kConsoleTextColor = 0x0100;

// Everything the console and the captured run keep between calls.
struct ConsoleState {
    std::uint8_t line_buffer[kConsoleRows][kConsoleRowBytes]{};
    std::uint16_t cursor_x = 0;           // left edge of the next cell, px
    std::uint16_t cursor_y = kConsoleTop; // top edge of the cursor row, px
    std::uint8_t cell_size = kCellSize;
    std::uint8_t lead_pending = 0;
    std::uint8_t dbcs_text[3]{};
    std::uint16_t lead_x = 0;
    std::uint16_t lead_y = 0;
    std::uint16_t collapse_mode = 0; // 1 compress lines, 2 extract lines, 0 none
    std::uint16_t console_busy = 0;
    // The first clear of a run happens before start_console sets the
    // colours, so they start out as it sets them.
    std::uint16_t console_background = kConsoleBackground;
    std::uint16_t console_text_color = kConsoleTextColor;

    platform::WindowHandle console_window = 0; // where the console draws
    platform::ContextHandle run_dc = 0;        // held for a whole run
    platform::InterruptHandler saved_video_vector = nullptr;
    std::uint16_t video_hooked = 0; // 1 while our handler holds INT 10h
};

extern ConsoleState console_state;
void reset_console_state();

// The INT 10h entry: 00h, 02h, 06h, 07h, 0Eh and 0Fh are emulated, every
// other function goes to `saved_video_vector` with the caller's registers.
void video_interrupt_handler(platform::Registers& regs);

// Teletype output of the byte in the low half of `c`.
void console_put_char(std::uint16_t c);

// Moves the cursor to (row, column). Positions past the last row or column
// are taken as the last row or column, so the cursor always names a cell.
void console_set_cursor(std::uint16_t row, std::uint16_t column);

enum class ScrollDirection { Up, Down };

// Scrolls the cell window (rows top-bottom, columns left-right, edges
// included) by `rows`. Edges past the text area are pulled back into it;
// 0 rows blanks the whole window, as the BIOS does.
void console_scroll_window(std::uint16_t rows, std::uint16_t top, std::uint16_t bottom,
                           std::uint16_t left, std::uint16_t right, ScrollDirection direction);

// Scrolls the whole text area up by one row.
void console_scroll_one();

// Wraps past the last column and scrolls past the last row.
void console_advance();

} // namespace runner
