// The console on the terminal's window system and display: after any number
// of scrolls, each text row on the screen shows what the line buffer's row
// holds, pixel for pixel.

#include "core/process.h"
#include "display/display.h"
#include "fake_dos.h"
#include "platform/device.h"
#include "runner/captured_run.h"
#include "runner/console_display.h"
#include "runner/console_emulation.h"
#include "shell/tool_reset.h"
#include "system/system.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using platform::Registers;
using runner::console_state;

constexpr int kTextTop = 21;
constexpr int kCell = 8;

std::uint32_t main_procedure(platform::WindowHandle window, std::uint16_t message,
                             std::uint16_t wparam, platform::LParam lparam) {
    if (message == platform::msg::kPaint) {
        runner::paint_console_area(window, 0);
        return 0;
    }
    return platform::svc::default_procedure(window, message, wparam, lparam);
}

void video(Registers regs) {
    runner::video_interrupt_handler(regs);
}

void print(const std::string& bytes) {
    for (const char c : bytes) {
        Registers regs{};
        regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
        video(regs);
    }
}

// The rows of the line buffer drawn afresh, cell by cell, on a clean display.
std::string row_mismatch(const terminal::Display& screen, int row) {
    terminal::Display drawn;
    const int top = kTextTop + kCell * row;
    drawn.fill(platform::Rect{0, static_cast<std::int16_t>(top), 639,
                              static_cast<std::int16_t>(top + kCell - 1)},
               15);
    const std::uint8_t* bytes = console_state.line_buffer[row];
    for (int column = 0; column < runner::kConsoleColumns; ++column) {
        if (bytes[column] != 0) {
            drawn.draw_text(terminal::Font::Console, kCell * column, top,
                            std::string_view(reinterpret_cast<const char*>(bytes + column), 1), 1);
        }
    }
    for (int y = top; y < top + kCell; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (screen.pixel(x, y) != drawn.pixel(x, y)) {
                return "row " + std::to_string(row) + " (\"" +
                       std::string(reinterpret_cast<const char*>(bytes)) + "\") differs at (" +
                       std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return {};
}

// LINE01 to LINE99 and on.
std::string label(int number) {
    return std::string("LINE") + (number < 10 ? "0" : "") + std::to_string(number);
}

class ConsoleScreen : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install_device_gate(&m_system);
        const std::uint16_t instance = platform::svc::start_application();
        platform::WindowClass main_class{&main_procedure, instance, 0, 0, "MainWin"};
        ASSERT_NE(platform::svc::register_class(&main_class), 0);
        m_window = platform::svc::create_window(instance, "MainWin");
        ASSERT_NE(m_window, 0);
        platform::svc::show_window(m_window, 9);
        platform::svc::update(m_window);
        shell::reset_tool_state();
        core::process.main_window = m_window;
        runner::start_console(m_window);
        runner::refresh_console_area(1);
    }
    void TearDown() override {
        runner::stop_console(m_window);
        platform::install_device_gate(nullptr);
    }

    void expect_screen_shows_the_buffer() {
        for (int row = 0; row < runner::kConsoleRows; ++row) {
            const std::string mismatch = row_mismatch(m_display, row);
            EXPECT_TRUE(mismatch.empty()) << mismatch;
        }
    }

    terminal::Display m_display;
    runner_test::FakeDos m_dos;
    terminal::System m_system{m_display, m_dos, terminal::Settings{}, nullptr, nullptr};
    platform::WindowHandle m_window = 0;
};

// The one-row scroll moves rows 1-24 into rows 0-23: the screen keeps the
// last 25 rows of the output, as the buffer does.
TEST_F(ConsoleScreen, ShowsTheBuffersRowsAfterAnyNumberOfLines) {
    int printed = 0;
    for (const int lines : {26, 30, 100}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        for (; printed < lines; ++printed) {
            print(label(printed + 1) + " " +
                  std::string(static_cast<std::size_t>(printed % 50), '*') + "\r\n");
        }
        // The last line ended with a new row, so row 23 holds it and row 0
        // the line 23 before it.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(console_state.line_buffer[0]), 6),
                  label(lines - 23));
        expect_screen_shows_the_buffer();
    }
}

// The window scrolls 06h and 07h move only inside their own window, on the
// screen as in the buffer; the text around the window stays.
TEST_F(ConsoleScreen, WindowScrollsKeepInsideTheirWindow) {
    for (int row = 0; row < 24; ++row) {
        char line[16];
        std::snprintf(line, sizeof line, "ROW%02dABCDEFGH\r\n", row);
        print(line);
    }
    struct Case {
        const char* name;
        std::uint16_t ax; // function and rows
        std::uint16_t cx; // top row, left column
        std::uint16_t dx; // bottom row, right column
    };
    const Case cases[] = {
        {"up by 2, rows 5-10, columns 2-10", 0x0602, 0x0502, 0x0A0A},
        {"down by 3, rows 0-7, columns 0-79", 0x0703, 0x0000, 0x074F},
        {"up by 1, rows 20-24, columns 4-6", 0x0601, 0x1404, 0x1806},
        {"up by the window's height, rows 12-14", 0x0603, 0x0C00, 0x0E4F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registers regs{};
        regs.ax = c.ax;
        regs.bx = 0x0700;
        regs.cx = c.cx;
        regs.dx = c.dx;
        video(regs);
        expect_screen_shows_the_buffer();
    }
}

} // namespace
