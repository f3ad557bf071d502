// Feeds bytes to the tool's console emulation through its INT 10h handler:
// as a teletype byte stream, or (by the first byte) as a run of video calls
// of six bytes each (AH, AL, CH, CL, DH, DL). Whatever the calls,
// the cursor must stay on a cell of the 80 x 25 text area and every row of
// the line buffer must keep its closing NUL.

#include "runner/console_emulation.h"
#include "support/require.h"

#include <cstdint>

namespace {

using fuzz_support::require;

void check() {
    const runner::ConsoleState& s = runner::console_state;
    require(s.cell_size == runner::kCellSize);
    require(s.cursor_x % s.cell_size == 0 && s.cursor_x < runner::kConsoleColumns * s.cell_size);
    require(s.cursor_y >= runner::kConsoleTop &&
            s.cursor_y <= runner::kConsoleTop + (runner::kConsoleRows - 1) * s.cell_size &&
            (s.cursor_y - runner::kConsoleTop) % s.cell_size == 0);
    require(s.lead_pending <= 1 && s.console_busy == 0);
    for (const auto& row : s.line_buffer) {
        require(row[runner::kConsoleColumns] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    runner::reset_console_state();
    runner::console_state.collapse_mode = data[0] % 3;
    const bool calls = (data[0] & 4) != 0;
    ++data;
    --size;
    if (!calls) {
        for (std::size_t i = 0; i < size; ++i) {
            platform::Registers regs;
            regs.ax = static_cast<std::uint16_t>(0x0E00 | data[i]);
            runner::video_interrupt_handler(regs);
            check();
        }
        return 0;
    }
    for (std::size_t i = 0; i + 6 <= size; i += 6) {
        platform::Registers regs;
        regs.ax = static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]);
        regs.cx = static_cast<std::uint16_t>(data[i + 2] << 8 | data[i + 3]);
        regs.dx = static_cast<std::uint16_t>(data[i + 4] << 8 | data[i + 5]);
        runner::video_interrupt_handler(regs);
        check();
    }
    return 0;
}
