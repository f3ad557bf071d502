// How long the console takes to fill the 80 x 25 text area one character at
// a time (each with its own context, as the console draws), and how long a
// screen takes to save.

#include "display/display.h"
#include "platform/service_args.h"
#include "platform/sjis.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

namespace args = platform::args;

void draw_console_screen(terminal::Display& display, const std::string& row) {
    const platform::Rect whole{0, 0, 639, 239};
    for (int line = 0; line < 25; ++line) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const platform::ContextHandle c = display.open_window_context(whole, whole);
            args::SelectObject font{c, 0x5000};
            display.call(args::SelectObject::kId, &font);
            // A lead byte is drawn with its trail byte in one call, and the index then skips the
            // trail byte, so the next character starts 16 pixels further on.
            const bool pair = platform::is_sjis_lead_byte(static_cast<std::uint8_t>(row[i]));
            args::DrawText text{c, static_cast<std::int16_t>(8 * i),
                                static_cast<std::int16_t>(21 + 8 * line), row.c_str() + i,
                                static_cast<std::uint16_t>(pair ? 2 : 1)};
            display.call(args::DrawText::kId, &text);
            display.close_context(c);
            i += pair ? 1 : 0;
        }
    }
}

void console_screen(benchmark::State& state) {
    terminal::Display display;
    std::string row = platform::to_sjis(u8"F====== 圧縮中 ARCHIVE.LZH ｶﾀｶﾅ ");
    while (row.size() < 80) {
        row += row;
    }
    // The text is 32 bytes in Shift-JIS, so doubling gives 64, then 128. The cut at 80 falls after
    // the first letter of ARCHIVE in the third copy, not inside a two-byte character.
    row.resize(80);
    for (auto _ : state) {
        draw_console_screen(display, row);
        benchmark::DoNotOptimize(display.pixel(0, 21));
    }
    // Items are cells of the grid, so a two-byte character counts as two although it is one draw.
    state.SetItemsProcessed(state.iterations() * 25 * 80);
}
BENCHMARK(console_screen)->Unit(benchmark::kMillisecond);

void save_screen(benchmark::State& state) {
    terminal::Display display;
    display.draw_text(terminal::Font::Title, 20, 2, platform::to_sjis(u8"圧縮／解凍ツール"), 1);
    const auto file = std::filesystem::temp_directory_path() / "display_bench.png";
    for (auto _ : state) {
        // Each round saves to the same path, so one file is left to remove.
        benchmark::DoNotOptimize(display.save_png(file));
    }
    std::filesystem::remove(file);
}
BENCHMARK(save_screen)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
