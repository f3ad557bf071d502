// The title bar on the whole terminal: the tool started headless on a
// fresh store, its screen at hand-back saved as PNG and read back with
// libpng, and set against the terminal drawing the same bar itself.

#include "display/display.h"
#include "machine/machine.h"
#include "machine/store_layout.h"
#include "platform/sjis.h"
#include "resources/bitmaps.h"
#include "shell/entry.h"
#include "test_support/grey_png.h"
#include "test_support/temp_store.h"
#include "user/answers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const terminal::BuiltinBitmap& builtin(std::string_view name) {
    for (const terminal::BuiltinBitmap& b : terminal::builtin_bitmaps()) {
        if (b.name == name) {
            return b;
        }
    }
    ADD_FAILURE() << "no bitmap " << name;
    return terminal::builtin_bitmaps()[0];
}

class TitleBarScreen : public ::testing::Test {
protected:
    void SetUp() override { m_root = test_support::fresh_folder("zorvelt-titlebar-screen"); }
    void TearDown() override {
        if (!::testing::Test::HasFailure()) {
            fs::remove_all(m_root);
        }
    }
    fs::path m_root;
};

TEST_F(TitleBarScreen, TheToolsWindowCarriesTheTerminalsTitleBar) {
    terminal::Settings settings;
    settings.fixed_clock = "2024-05-06 09:05:00";
    settings.power_state = 4;
    const fs::path store = m_root / "store";
    ASSERT_EQ(terminal::create_store_layout(store, settings), "");

    // Started without a job: the tool registers its menu entries, says so,
    // and hands back.
    const auto answers = terminal::parse_answers("answer ok\n");
    ASSERT_TRUE(answers.ok()) << answers.error;
    terminal::MachineOptions options;
    options.store = store;
    options.answers = answers.steps;
    options.screens = m_root / "screens";
    std::string error;
    {
        auto machine = terminal::Machine::open(options, error);
        ASSERT_NE(machine, nullptr) << error;
        const terminal::RunOutcome outcome = machine->run_tool(shell::tool_main, {});
        EXPECT_FALSE(outcome.answers_mismatched) << outcome.mismatch;
        EXPECT_EQ(outcome.tool_status, 0);
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> screen =
        test_support::read_grey_levels(options.screens / "handback.png", width, height);
    ASSERT_EQ(width, 640U);
    ASSERT_EQ(height, 240U);
    auto at = [&](int x, int y) {
        return screen[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    };

    // The same bar, drawn by the terminal itself: grey background, the
    // tool's bitmap, the title, the plug, the framed clock, the line.
    terminal::Display expected;
    expected.fill({0, 0, 639, 19}, 7);
    const terminal::BuiltinBitmap& mark = builtin("ZORVELT_KB");
    const terminal::BuiltinBitmap& plug = builtin("AC");
    expected.draw_text(terminal::Font::Title, 20, 2, platform::sjis(u8"圧縮／解凍ツール"), 1);
    expected.line(605, 18, 605, 1, 8);
    expected.line(605, 1, 638, 1, 8);
    expected.line(638, 1, 638, 18, 15);
    expected.line(638, 18, 605, 18, 15);
    expected.draw_text(terminal::Font::Button, 607, 4, " 9:05", 1);
    expected.line(0, 20, 639, 20, 1);
    for (int y = 0; y <= 20; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint8_t want = expected.pixel(x, y);
            if (x >= 1 && x < 1 + mark.width && y >= 1 && y < 1 + mark.height) {
                want = mark.pixels[static_cast<std::size_t>((y - 1) * mark.width + (x - 1))];
            }
            if (x >= 579 && x < 579 + plug.width && y >= 3 && y < 3 + plug.height) {
                want = plug.pixels[static_cast<std::size_t>((y - 3) * plug.width + (x - 579))];
            }
            ASSERT_EQ(at(x, y), want) << "at " << x << "," << y;
        }
    }
    // The title and the time are really there, not only background.
    int title_ink = 0;
    int clock_ink = 0;
    for (int y = 2; y < 18; ++y) {
        for (int x = 20; x < 148; ++x) {
            title_ink += at(x, y) == 1 ? 1 : 0;
        }
        for (int x = 607; x < 637; ++x) {
            clock_ink += at(x, y) == 1 ? 1 : 0;
        }
    }
    EXPECT_GT(title_ink, 100);
    EXPECT_GT(clock_ink, 20);
}

} // namespace
