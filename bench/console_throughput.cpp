// Bytes per second of archiver-like output (progress lines rewritten with
// lone CRs and folded, a summary row per file) through the INT 10h handler,
// drawn into the terminal's display, and through a gate that only counts.

#include "core/process.h"
#include "display/display.h"
#include "platform/gate.h"
#include "platform/registers.h"
#include "platform/service_args.h"
#include "runner/console_emulation.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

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

template <class Gate>
void run(benchmark::State& state) {
    Gate gate;
    platform::install_device_gate(&gate);
    runner::reset_console_state();
    core::process.main_window = kWindow;
    runner::console_state.console_window = kWindow;
    runner::console_state.collapse_mode = 1;
    const std::string output = archiver_output(200);
    for (auto _ : state) {
        feed(output);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(output.size()));
    platform::install_device_gate(nullptr);
}

void BM_ConsoleIntoDisplay(benchmark::State& state) {
    run<DisplayGate>(state);
}
void BM_ConsoleCountingGate(benchmark::State& state) {
    run<CountingGate>(state);
}

BENCHMARK(BM_ConsoleIntoDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConsoleCountingGate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
