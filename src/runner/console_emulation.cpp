#include "runner/console_emulation.h"

#include "core/fresh_start.h"
#include "core/job_state.h"
#include "runner/console_display.h"

#include <cstring>
#include <utility>

namespace runner {

ConsoleState console_state;

void reset_console_state() {
    core::start_afresh(console_state);
}

namespace {

// The last x a lead byte may stand at and still have its pair fit in the
// row (639 - 2 cells), and the first y of the last row (220 - 1 cell).
constexpr std::uint16_t kLastPairX = kConsoleRight - 2 * kCellSize;
constexpr std::uint16_t kLastRowY = kConsoleBottom - kCellSize;

bool is_console_lead_byte(std::uint8_t c) {
    return (c >= 0x80 && c <= 0x9F) || c >= 0xE0;
}

// An unsigned division by the cell size; the console font's 8 is a shift,
// which keeps a division out of every byte printed.
std::uint16_t in_cells(std::uint16_t pixels, std::uint8_t cell_size) {
    if (cell_size == kCellSize) {
        return static_cast<std::uint16_t>(pixels >> 3);
    }
    return static_cast<std::uint16_t>(pixels / cell_size);
}
static_assert(kCellSize == 1 << 3);

std::uint16_t cursor_row() {
    const ConsoleState& s = console_state;
    return in_cells(static_cast<std::uint16_t>(s.cursor_y - kConsoleTop), s.cell_size);
}

// The cursor cell, or null when the cursor names no cell of the buffer.
std::uint8_t* cursor_cell() {
    ConsoleState& s = console_state;
    const std::uint16_t row = cursor_row();
    const std::uint16_t column = in_cells(s.cursor_x, s.cell_size);
    if (s.cursor_y < kConsoleTop || row >= kConsoleRows || column >= kConsoleColumns) {
        return nullptr;
    }
    return &s.line_buffer[row][column];
}

// Stores c at the cursor cell and ends the text after it; byte 80 of a row
// only ever receives that 0.
std::uint8_t* store_at_cursor(std::uint8_t c) {
    std::uint8_t* cell = cursor_cell();
    if (cell != nullptr) {
        cell[0] = c;
        cell[1] = 0;
    }
    return cell;
}

void clear_row(std::uint16_t row) {
    std::memset(console_state.line_buffer[row], 0, kConsoleColumns);
}

// A new line that starts with the same progress letter as the line above
// replaces it, so a run of progress messages takes one row.
void fold_progress_line() {
    ConsoleState& s = console_state;
    if (s.cursor_x != 0 || s.cursor_y < kConsoleTop) {
        return;
    }
    const std::uint16_t row = cursor_row();
    if (row == 0 || row >= kConsoleRows) {
        return;
    }
    std::uint8_t* prev = s.line_buffer[row - 1];
    std::uint8_t* cur = s.line_buffer[row];
    bool fold = false;
    if (s.collapse_mode == core::operation::kCompress) {
        fold = prev[0] == 'F' && (cur[0] == 'F' || cur[0] == '=');
    } else if (s.collapse_mode == core::operation::kDecompress) {
        fold = (prev[0] == 'S' && cur[0] == 'S') || (prev[0] == 'M' && cur[0] == 'M');
    }
    if (!fold) {
        return;
    }
    const std::uint8_t first = cur[0];
    clear_row(static_cast<std::uint16_t>(row - 1));
    prev[0] = first;
    clear_row(row);
    s.cursor_y = static_cast<std::uint16_t>(s.cursor_y - s.cell_size);
}

void put_trail_byte(std::uint8_t c) {
    ConsoleState& s = console_state;
    s.dbcs_text[1] = c;
    s.dbcs_text[2] = 0;
    store_at_cursor(c);
    s.cursor_x = static_cast<std::uint16_t>(s.cursor_x + s.cell_size);
    console_advance();
    // The lead byte stood in one of the last two cells of the last row: the
    // wrap that followed scrolled it up by one row.
    if (s.lead_x >= kLastPairX && s.lead_y >= kLastRowY) {
        s.lead_y = static_cast<std::uint16_t>(s.lead_y - s.cell_size);
    }
    draw_console_cells(s.lead_x, s.lead_y, s.dbcs_text, 2, true);
    s.lead_pending = 0;
}

void put_lead_byte(std::uint8_t c) {
    ConsoleState& s = console_state;
    s.dbcs_text[0] = c;
    store_at_cursor(c);
    s.lead_x = s.cursor_x;
    s.lead_y = s.cursor_y;
    s.cursor_x = static_cast<std::uint16_t>(s.cursor_x + s.cell_size);
    console_advance();
    s.lead_pending = 1;
}

void put_single_byte(std::uint8_t c) {
    ConsoleState& s = console_state;
    const std::uint8_t* cell = store_at_cursor(c);
    // Only a line's first character can fold it, and only a fold moves
    // the cursor to another cell.
    if (s.cursor_x == 0) {
        fold_progress_line();
        cell = cursor_cell();
    }
    if (cell != nullptr) {
        draw_console_cells(s.cursor_x, s.cursor_y, cell, 1, false);
    }
    s.cursor_x = static_cast<std::uint16_t>(s.cursor_x + s.cell_size);
    console_advance();
}

void pass_on(platform::Registers& regs) {
    platform::InterruptHandler saved = console_state.saved_video_vector;
    // Never pass a call back into ourselves.
    if (saved != nullptr && saved != &video_interrupt_handler) {
        saved(regs);
    }
}

} // namespace

void console_put_char(std::uint16_t c) {
    const auto byte = static_cast<std::uint8_t>(c & 0xFF);
    ConsoleState& s = console_state;
    if (s.lead_pending == 1) {
        put_trail_byte(byte);
    } else if (is_console_lead_byte(byte)) {
        put_lead_byte(byte);
    } else if (byte == 0x0D) {
        // A carriage return starts a new row; a lone one (a progress line
        // being rewritten) is merged again by the folding.
        s.cursor_y = static_cast<std::uint16_t>(s.cursor_y + s.cell_size);
        s.cursor_x = 0;
        console_advance();
    } else if (byte == 0x0A) {
        s.cursor_x = 0;
    } else {
        put_single_byte(byte);
    }
}

void console_advance() {
    ConsoleState& s = console_state;
    if (s.cursor_x > kConsoleRight) {
        s.cursor_x = 0;
        s.cursor_y = static_cast<std::uint16_t>(s.cursor_y + s.cell_size);
    }
    if (s.cursor_y >= kConsoleBottom) {
        console_scroll_one();
        s.cursor_y = static_cast<std::uint16_t>(s.cursor_y - s.cell_size);
    }
}

void console_set_cursor(std::uint16_t row, std::uint16_t column) {
    ConsoleState& s = console_state;
    if (row >= kConsoleRows) {
        row = kConsoleRows - 1;
    }
    if (column >= kConsoleColumns) {
        column = kConsoleColumns - 1;
    }
    s.cursor_x = static_cast<std::uint16_t>(s.cell_size * column);
    s.cursor_y = static_cast<std::uint16_t>(s.cell_size * row + kConsoleTop);
}

void console_scroll_one() {
    scroll_console_picture_one();
    auto& buffer = console_state.line_buffer;
    for (int r = 0; r < kConsoleRows - 1; ++r) {
        std::memcpy(buffer[r], buffer[r + 1], kConsoleColumns);
    }
    clear_row(kConsoleRows - 1);
}

void console_scroll_window(std::uint16_t rows, std::uint16_t top, std::uint16_t bottom,
                           std::uint16_t left, std::uint16_t right, ScrollDirection direction) {
    if (rows >= kConsoleRows) {
        rows = kConsoleRows - 1;
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    if (left > right) {
        std::swap(left, right);
    }
    // Edges past the text area are pulled back into it; the buffer holds
    // nothing beyond.
    top = top < kConsoleRows ? top : kConsoleRows - 1;
    bottom = bottom < kConsoleRows ? bottom : kConsoleRows - 1;
    left = left < kConsoleColumns ? left : kConsoleColumns - 1;
    right = right < kConsoleColumns ? right : kConsoleColumns - 1;
    const int height = bottom - top + 1;
    if (rows == 0) {
        rows = static_cast<std::uint16_t>(height); // blank the whole window
    }

    scroll_console_picture_window(rows, top, bottom, left, right, direction);

    auto& buffer = console_state.line_buffer;
    const std::size_t width = static_cast<std::size_t>(right) - left + 1;
    const int n = rows;
    int first_vacated = top;
    int last_vacated = bottom;
    if (n < height) {
        if (direction == ScrollDirection::Up) {
            for (int r = top; r <= bottom - n; ++r) {
                std::memcpy(&buffer[r][left], &buffer[r + n][left], width);
            }
            first_vacated = bottom - n + 1;
        } else {
            for (int r = bottom; r >= top + n; --r) {
                std::memcpy(&buffer[r][left], &buffer[r - n][left], width);
            }
            last_vacated = top + n - 1;
        }
    }
    for (int r = first_vacated; r <= last_vacated; ++r) {
        std::memset(&buffer[r][left], 0, width);
    }
}

void video_interrupt_handler(platform::Registers& regs) {
    ConsoleState& s = console_state;
    // Teletype output first: it is nearly every call.
    if (regs.ah() == 0x0E) {
        // A character that arrives while another is being drawn is dropped.
        if (s.console_busy == 1) {
            return;
        }
        s.console_busy = 1;
        console_put_char(regs.al());
        s.console_busy = 0;
        return;
    }
    switch (regs.ah()) {
    case 0x00:
        // 24 scrolls, not 25: the former last row ends up in row 0.
        for (int i = 0; i < kConsoleRows - 1; ++i) {
            console_scroll_one();
        }
        return;
    case 0x02:
        console_set_cursor(regs.dh(), regs.dl());
        return;
    case 0x06:
    case 0x07:
        console_scroll_window(regs.al(), regs.ch(), regs.dh(), regs.cl(), regs.dl(),
                              regs.ah() == 0x06 ? ScrollDirection::Up : ScrollDirection::Down);
        return;
    case 0x0F:
        regs.ax = 0x4F03; // 80 x 25 text, 79 as the last column
        return;
    default:
        pass_on(regs);
        return;
    }
}

} // namespace runner
