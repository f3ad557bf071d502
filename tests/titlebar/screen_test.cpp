// The title bar on the whole terminal: the tool started headless on a
// fresh store, its screen at hand-back saved as PNG and read back with
// libpng, and set against the terminal drawing the same bar itself.

#include "display/display.h"
#include "machine/machine.h"
#include "machine/store_layout.h"
#include "platform/sjis.h"
#include "resources/bitmaps.h"
#include "shell/entry.h"
#include "user/answers.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Grey levels 0-15 of an 8-bit grey PNG (the terminal writes level x 17).
std::vector<std::uint8_t> read_levels(const fs::path& file, png_uint_32& width,
                                      png_uint_32& height) {
    std::vector<std::uint8_t> levels;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        return levels;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return {};
    }
    png_init_io(png, in);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY) {
        levels.resize(static_cast<std::size_t>(width) * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, levels.data() + static_cast<std::size_t>(y) * width, nullptr);
        }
        for (std::uint8_t& v : levels) {
            v = static_cast<std::uint8_t>(v / 17);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return levels;
}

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
    void SetUp() override {
        static std::atomic<unsigned> serial{0};
        m_root =
            fs::temp_directory_path() / ("zorvelt-titlebar-screen-" + std::to_string(::getpid()) +
                                         "-" + std::to_string(serial++));
        fs::remove_all(m_root);
    }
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
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const std::vector<std::uint8_t> screen =
        read_levels(options.screens / "handback.png", width, height);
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
