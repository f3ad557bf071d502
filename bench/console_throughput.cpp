// Bytes per second of archiver-like output (progress lines rewritten with
// lone CRs and folded, a summary row per file) through the INT 10h handler,
// drawn into the terminal's display, and through a gate that only counts.
// The third way is a job's: the window system's contexts, with the main
// window and its button bar, in front of the display.

#include "core/process.h"
#include "display/display.h"
#include "dos/dos_machine.h"
#include "platform/device.h"
#include "platform/gate.h"
#include "platform/registers.h"
#include "platform/service_args.h"
#include "runner/console_display.h"
#include "runner/console_emulation.h"
#include "system/system.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using platform::Service;

constexpr platform::WindowHandle kWindow = 1;
constexpr platform::Rect kClient{0, 0, 639, 239};

// The window system's part for one full-screen window: contexts, client
// rectangle and scrolling; the drawing goes to the display.
class DisplayGate final : public platform::DeviceGate {
public:
    std::uint32_t call(Service id, void* record) override {
        switch (id) {
        case Service::ClientRect:
            *static_cast<platform::args::ClientRect*>(record)->rect = kClient;
            return 0;
        case Service::GetContext:
            return m_display.open_window_context(kClient, kClient);
        case Service::ReleaseContext:
            m_display.close_context(static_cast<platform::args::ReleaseContext*>(record)->context);
            return 0;
        case Service::Scroll: {
            const auto* a = static_cast<platform::args::Scroll*>(record);
            m_display.scroll(*a->rect, a->dy, kClient);
            return 0;
        }
        default:
            return terminal::Display::serves(id) ? m_display.call(id, record) : 0;
        }
    }
    const terminal::Display& display() const { return m_display; }

private:
    terminal::Display m_display;
};

class CountingGate final : public platform::DeviceGate {
public:
    std::uint32_t call(Service, void*) override { return ++m_calls; }

private:
    std::uint32_t m_calls = 0;
};

// What a compressing archiver prints for `files` files: ten progress
// updates per file, each a lone CR away from the last, then its result.
std::string archiver_output(int files) {
    std::string out = "Archive A:\\DATA\\WORK\\MAIL.LZH\r\n";
    char line[96];
    for (int f = 0; f < files; ++f) {
        for (int step = 1; step <= 10; ++step) {
            std::snprintf(line, sizeof line, "Freezing FILE%04d.TXT  %-10s\r", f,
                          std::string(static_cast<std::size_t>(step), 'o').c_str());
            out += line;
        }
        std::snprintf(line, sizeof line, "======== FILE%04d.TXT  Frozen(%2d%%)\r\n", f,
                      30 + f % 60);
        out += line;
    }
    return out;
}

void feed(const std::string& bytes) {
    for (const char c : bytes) {
        platform::Registers regs{};
        regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
        runner::video_interrupt_handler(regs);
    }
}

void feed_repeatedly(benchmark::State& state, platform::WindowHandle window) {
    runner::reset_console_state();
    core::process.main_window = window;
    runner::console_state.console_window = window;
    runner::console_state.collapse_mode = 1;
    const std::string output = archiver_output(200);
    for (auto _ : state) {
        feed(output);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(output.size()));
}

template <class Gate>
void run(benchmark::State& state) {
    Gate gate;
    platform::install_device_gate(&gate);
    feed_repeatedly(state, kWindow);
    platform::install_device_gate(nullptr);
}

void BM_ConsoleIntoDisplay(benchmark::State& state) {
    run<DisplayGate>(state);
}
void BM_ConsoleCountingGate(benchmark::State& state) {
    run<CountingGate>(state);
}

std::uint32_t main_procedure(platform::WindowHandle window, std::uint16_t message,
                             std::uint16_t wparam, platform::LParam lparam) {
    if (message == platform::msg::kPaint) {
        runner::paint_console_area(window, 0);
        return 0;
    }
    return platform::svc::default_procedure(window, message, wparam, lparam);
}

// As a job runs it: the main window with its Help button, the console area
// cleared, and the run's own context held while the archiver prints.
void BM_ConsoleThroughSystem(benchmark::State& state) {
    const std::filesystem::path store =
        std::filesystem::temp_directory_path() / ("console_bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(store);
    {
        terminal::Display display;
        terminal::DosMachine dos(store, terminal::Settings{}, nullptr, nullptr);
        terminal::System system(display, dos, terminal::Settings{});
        platform::install_device_gate(&system);
        const std::uint16_t instance = platform::svc::start_application();
        const platform::WindowClass main_class{&main_procedure, instance, 0, 0, "MainWin"};
        platform::svc::register_class(&main_class);
        const platform::WindowHandle window = platform::svc::create_window(instance, "MainWin");
        platform::svc::show_window(window, 9);
        const std::uint16_t bar = platform::svc::make_button_bar(instance, window);
        const std::uint8_t buttons[2 + 12] = {1,   0,   'H', 'e', 'l', 'p',  ' ',
                                              ' ', ' ', ' ', ' ', ' ', 0x01, 0x04};
        platform::svc::fill_button_bar(bar, buttons);
        platform::svc::update(window);
        runner::console_state.console_window = window;
        core::process.main_window = window;
        runner::refresh_console_area(1);
        const platform::ContextHandle run_dc = platform::svc::get_context(window);
        feed_repeatedly(state, window);
        platform::svc::release_context(window, run_dc);
        platform::install_device_gate(nullptr);
    }
    std::filesystem::remove_all(store);
}

BENCHMARK(BM_ConsoleIntoDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleCountingGate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleThroughSystem)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
