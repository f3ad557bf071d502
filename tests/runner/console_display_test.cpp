// What the console's drawing asks of the device services: the areas, the
// colours, the font and the contexts, for painting, clearing, refreshing,
// drawing a character and the two picture scrolls.

#include "core/process.h"
#include "recording_gate.h"
#include "runner/console_display.h"
#include "shell/tool_reset.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::Service;
using runner::console_state;

// The order is left, top, right, bottom, the same as in the expected strings below.
std::string rect_text(const platform::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Pads to at least four digits, so 0x700 becomes "0700". The cast is there because %X takes an
// unsigned argument.
std::string hex(std::int32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(v));
    return buffer;
}

// One line per service call, with what the console decides in it.
std::vector<std::string> describe(const std::vector<runner_test::Call>& calls) {
    // Context handles are left out of these lines, and the test compares them separately at its
    // end.
    std::vector<std::string> out;
    for (const auto& c : calls) {
        switch (c.id) {
        case Service::ClientRect:
            out.push_back("client w" + std::to_string(c.window));
            break;
        case Service::BeginPaint:
            out.push_back("begin paint w" + std::to_string(c.window));
            break;
        case Service::EndPaint:
            out.push_back("end paint w" + std::to_string(c.window));
            break;
        case Service::GetContext:
            out.push_back("get dc w" + std::to_string(c.window));
            break;
        case Service::ReleaseContext:
            out.push_back("release dc w" + std::to_string(c.window));
            break;
        case Service::SetDrawColor:
            out.push_back("draw colour " + hex(c.value));
            break;
        case Service::SetBackgroundColor:
            out.push_back("background " + hex(c.value));
            break;
        case Service::SelectObject:
            out.push_back("select " + hex(c.value));
            break;
        case Service::FillRect:
            out.push_back("fill " + rect_text(c.rect));
            break;
        case Service::DrawText:
            // Shows the position and the number of bytes, not the bytes themselves, so "text 16,29
            // 1" is one byte drawn at x 16, y 29.
            out.push_back("text " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                          std::to_string(c.text.size()));
            break;
        case Service::Scroll:
            out.push_back("scroll w" + std::to_string(c.window) + " dy " + std::to_string(c.value) +
                          " " + rect_text(c.rect));
            break;
        case Service::Invalidate:
            out.push_back("invalidate " + rect_text(c.rect) + " erase " + std::to_string(c.value));
            break;
        case Service::Update:
            out.push_back("update w" + std::to_string(c.window));
            break;
        default:
            // A service without a line of its own still yields an entry, so an unexpected call
            // shows up as a mismatch instead of passing unnoticed.
            out.push_back("service " + std::to_string(static_cast<int>(c.id)));
            break;
        }
    }
    return out;
}

struct Case {
    const char* name;
    std::function<void()> action;
    std::vector<std::string> expected;
};

TEST(ConsoleDisplay, ServiceSequences) {
    // Being static, the array can be used by the lambdas below without a capture. The single-byte
    // row passes the same array with a length of 1, so only its first byte counts there.
    static const std::uint8_t pair[] = {0x82, 0xA0, 0};
    // The numbers follow from cells of 8 by 8 pixels with row 0 starting at y 21. Column 2 of row
    // 1 is therefore at 16,29, and column 79 of row 23 at 632,205. Scroll rectangles end on the
    // last pixel of a cell: row 24 covers y 213 to 220.
    const std::vector<Case> cases = {
        {"a paint message paints the upper area and the bottom strip but its last 44 pixels",
         [] { runner::paint_console_area(5, 0); },
         {"client w5", "begin paint w5", "draw colour 0700", "fill 0,0,640,222",
          "fill 0,223,596,240", "draw colour 0A00", "end paint w5"}},
        {"clearing before a run fills the console area with the console background",
         [] { runner::paint_console_area(5, 1); },
         {"client w5", "get dc w5", "draw colour 0F00", "fill 0,21,640,222", "draw colour 0A00",
          "release dc w5"}},
        {"any other paint mode does nothing", [] { runner::paint_console_area(5, 2); }, {}},
        {"refresh 1 clears the main window's console area",
         [] { runner::refresh_console_area(1); },
         {"client w5", "get dc w5", "draw colour 0F00", "fill 0,21,640,222", "draw colour 0A00",
          "release dc w5"}},
        {"refresh 2 repaints the console area only, leaving title bar and bottom strip",
         [] { runner::refresh_console_area(2); },
         {"client w5", "invalidate 0,21,640,222 erase 1", "update w5"}},
        {"a single byte is drawn with the context's colours in the console font",
         [] { runner::draw_console_cells(16, 29, pair, 1, false); },
         {"get dc w5", "select 5000", "text 16,29 1", "release dc w5"}},
        {"a double-byte character is drawn in the console colours",
         [] { runner::draw_console_cells(632, 205, pair, 2, true); },
         {"get dc w5", "select 5000", "background 0F00", "draw colour 0100", "text 632,205 2",
          "release dc w5"}},
        {"the one-row scroll moves rows 1-24 and blanks row 24",
         [] { runner::scroll_console_picture_one(); },
         {"client w5", "scroll w5 dy -8 0,29,639,220", "get dc w5", "background 0F00",
          "draw colour 0F00", "fill 0,213,640,220", "release dc w5"}},
        // The system moves the picture of the rectangle it is given, so a
        // window scroll hands it only the rows that stay inside the window.
        {"a window scroll up moves the rows that stay in the window and blanks its last rows",
         [] { runner::scroll_console_picture_window(2, 5, 10, 2, 5, runner::ScrollDirection::Up); },
         {"scroll w5 dy -16 16,77,47,108", "get dc w5", "background 0F00", "draw colour 0F00",
          "fill 16,93,47,108", "release dc w5"}},
        {"a window scroll down moves the rows that stay in the window and blanks its first rows",
         [] {
             // Rows 5 to 10 and columns 2 to 5 cover 16,61 to 47,108. Moving down by two rows
             // keeps rows 5 to 8, so y 61 to 92 is handed to the scroll with dy 16, and rows 5 and
             // 6, y 61 to 76, are blanked. Moving up keeps rows 7 to 10 instead and blanks rows 9
             // and 10.
             runner::scroll_console_picture_window(2, 5, 10, 2, 5, runner::ScrollDirection::Down);
         },
         {"scroll w5 dy 16 16,61,47,92", "get dc w5", "background 0F00", "draw colour 0F00",
          "fill 16,61,47,76", "release dc w5"}},
        {"a scroll of the window's height or more blanks all of it",
         [] {
             // Six rows is the full height of rows 5 to 10, so nothing is left to move: no scroll
             // is requested and the whole window is filled.
             runner::scroll_console_picture_window(6, 5, 10, 0, 79, runner::ScrollDirection::Up);
         },
         {"get dc w5", "background 0F00", "draw colour 0F00", "fill 0,61,639,108",
          "release dc w5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new gate for each row starts with an empty call list, so the comparison sees only this
        // row's calls.
        runner_test::RecordingGate gate;
        shell::reset_tool_state();
        // The reset comes before the two window fields are set, so it cannot wipe them. Several
        // actions take no window argument, yet their calls are expected to name window 5.
        core::process.main_window = 5;
        console_state.console_window = 5;
        c.action();
        // Compares the whole list, so a missing, extra or reordered call fails the row.
        EXPECT_EQ(describe(gate.calls), c.expected);
        // Every context taken is given back.
        const auto taken = gate.of(Service::GetContext);
        const auto given = gate.of(Service::ReleaseContext);
        // This has to stop the test on a mismatch, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(taken.size(), given.size());
        for (std::size_t i = 0; i < taken.size(); ++i) {
            // Contexts are matched in the order they were taken and released. The paint row gets
            // its context through BeginPaint, so both lists are empty there and its pairing shows
            // only in the expected lines.
            EXPECT_EQ(taken[i].context, given[i].context);
        }
    }
}

} // namespace
