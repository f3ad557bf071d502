// The captured run on the terminal's window system: the key that ends the
// run and the message after it reach no window procedure, what was printed
// shows in the window during the run, and the repaint takes it away.

#include "core/process.h"
#include "display/display.h"
#include "fake_dos.h"
#include "platform/device.h"
#include "runner/captured_run.h"
#include "runner/console_display.h"
#include "system/system.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using platform::Registers;

std::uint32_t main_procedure(platform::WindowHandle window, std::uint16_t message,
                             std::uint16_t wparam, platform::LParam lparam) {
    if (message == platform::msg::kPaint) {
        runner::paint_console_area(window, 0);
        return 0;
    }
    return platform::svc::default_procedure(window, message, wparam, lparam);
}

// Presses Enter the first time the tool waits; stops any later wait.
class PressEnter final : public terminal::UserAgent {
public:
    terminal::Step act(terminal::Desk& desk) override {
        if (++acts > 1) {
            return terminal::Step::Stop;
        }
        desk.key(0x0D);
        return terminal::Step::Acted;
    }
    int acts = 0;
};

// Grey levels found in the text area's first row.
std::vector<std::uint8_t> greys_of_row_0(const terminal::Display& display) {
    std::vector<std::uint8_t> greys;
    for (int y = 21; y < 29; ++y) {
        for (int x = 0; x < 40; ++x) {
            greys.push_back(display.pixel(x, y));
        }
    }
    std::sort(greys.begin(), greys.end());
    greys.erase(std::unique(greys.begin(), greys.end()), greys.end());
    return greys;
}

TEST(KeyWaitOnTheWindowSystem, KeyEndsTheRunUnseenAndTheRepaintClearsTheText) {
    terminal::Display display;
    runner_test::FakeDos dos;
    PressEnter user;
    terminal::System system(display, dos, terminal::Settings{}, nullptr, &user);
    terminal::MessageRecorder recorder;
    system.set_recorder(&recorder);
    platform::install_device_gate(&system);

    const std::uint16_t instance = platform::svc::start_application();
    platform::WindowClass main_class{&main_procedure, instance, 0, 0, "MainWin"};
    ASSERT_NE(platform::svc::register_class(&main_class), 0);
    const platform::WindowHandle window = platform::svc::create_window(instance, "MainWin");
    ASSERT_NE(window, 0);
    platform::svc::show_window(window, 9);
    platform::svc::set_focus(window);
    core::process.main_window = window;

    std::vector<std::uint8_t> during;
    dos.child = [&] {
        for (const char c : std::string("HELLO")) {
            Registers regs{};
            regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
            dos.raise_interrupt(platform::interrupt::kVideo, regs);
        }
        during = greys_of_row_0(display);
    };
    recorder.clear();
    EXPECT_EQ(runner::run_captured("X"), 0);

    // The text stood out from the console background while the run went on.
    EXPECT_GT(during.size(), 1U);
    EXPECT_EQ(user.acts, 1);
    const auto seen = recorder.messages_of(window);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), platform::msg::kKeyDown), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0x0101), 0); // the key's release
    // The repaint after the key paints the window background over it all.
    EXPECT_EQ(greys_of_row_0(display), std::vector<std::uint8_t>{7});

    platform::install_device_gate(nullptr);
}

} // namespace
