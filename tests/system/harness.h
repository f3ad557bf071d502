#pragma once
// A fresh terminal for window-system tests: display, DOS on a temporary
// store, the system installed as the gate, a recorder of what the test's
// procedures receive, and a user who does what the test lines up.

#include "display/display.h"
#include "dos/dos_machine.h"
#include "platform/device.h"
#include "platform/gate.h"
#include "system/system.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace test {

struct MemoryLog final : terminal::EventLog {
    std::vector<terminal::Event> events;
    void record(const terminal::Event& event) override { events.push_back(event); }
    // The events of that name, in order.
    std::vector<terminal::Event> named(const std::string& name) const {
        std::vector<terminal::Event> out;
        for (const terminal::Event& e : events) {
            if (e.name == name) {
                out.push_back(e);
            }
        }
        return out;
    }
    static std::string text(const terminal::Event& e, const std::string& field) {
        for (const auto& [k, v] : e.fields) {
            if (k == field && std::holds_alternative<std::string>(v)) {
                return std::get<std::string>(v);
            }
        }
        return "<missing>";
    }
    static std::int64_t number(const terminal::Event& e, const std::string& field) {
        for (const auto& [k, v] : e.fields) {
            if (k == field && std::holds_alternative<std::int64_t>(v)) {
                return std::get<std::int64_t>(v);
            }
        }
        return -999;
    }
};

// Each step sees the desk and acts once; false or no step left stops the run.
struct LinedUpUser final : terminal::UserAgent {
    std::deque<std::function<bool(terminal::Desk&)>> steps;
    int asked = 0;
    terminal::Step act(terminal::Desk& desk) override {
        ++asked;
        if (steps.empty()) {
            return terminal::Step::Stop;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        return step(desk) ? terminal::Step::Acted : terminal::Step::Stop;
    }
};

// The test's main window procedure: the handler if set, else the default
// procedure; destroy posts quit as an application does.
inline std::function<std::uint32_t(platform::WindowHandle, std::uint16_t, std::uint16_t,
                                   platform::LParam)>
    g_main_handler;

inline std::uint32_t main_procedure(platform::WindowHandle w, std::uint16_t m, std::uint16_t wp,
                                    platform::LParam lp) {
    if (g_main_handler) {
        return g_main_handler(w, m, wp, lp);
    }
    if (m == platform::msg::kDestroy) {
        platform::svc::post_quit();
    }
    return platform::svc::default_procedure(w, m, wp, lp);
}

class Terminal {
public:
    Terminal()
        : m_root(std::filesystem::temp_directory_path() /
                 ("zorvelt-system-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_root);
        for (const char* drive : {"A/DATA", "D/DATA/ZORVELT", "D/SYS", "I", "J"}) {
            std::filesystem::create_directories(m_root / drive);
        }
        dos = std::make_unique<terminal::DosMachine>(m_root, settings, nullptr, &log);
        system = std::make_unique<terminal::System>(display, *dos, settings, &log, &user);
        system->set_recorder(&recorder);
        platform::install_device_gate(system.get());
        g_main_handler = nullptr;
    }
    ~Terminal() {
        platform::install_device_gate(nullptr);
        g_main_handler = nullptr;
        std::filesystem::remove_all(m_root);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts an application with the test's main window shown, as a tool's
    // entry does; answers the window.
    platform::WindowHandle open_main() {
        m_instance = platform::svc::start_application();
        m_class = platform::WindowClass{main_procedure, m_instance, 0, 0, "TestWin"};
        EXPECT_NE(platform::svc::register_class(&m_class), 0);
        const platform::WindowHandle w = platform::svc::create_window(m_instance, "TestWin");
        platform::svc::show_window(w, 9);
        return w;
    }
    // The tool's message loop; answers the quit message's wParam.
    std::uint16_t run_loop() {
        platform::Message m;
        for (int guard = 0; guard < 100000; ++guard) {
            if (platform::svc::get_message(&m) == 0) {
                return m.wparam;
            }
            if (platform::svc::message_filter_early(&m) == 0 &&
                platform::svc::message_filter_late(&m) == 0) {
                platform::svc::dispatch(&m);
            }
        }
        ADD_FAILURE() << "the loop never ended";
        return 0xFFFF;
    }
    std::uint16_t instance() const { return m_instance; }
    const std::filesystem::path& root() const { return m_root; }

    std::filesystem::path m_root;
    terminal::Settings settings;
    terminal::Display display;
    MemoryLog log;
    LinedUpUser user;
    terminal::MessageRecorder recorder;
    std::unique_ptr<terminal::DosMachine> dos;
    std::unique_ptr<terminal::System> system;

private:
    std::uint16_t m_instance = 0;
    platform::WindowClass m_class{};
};

} // namespace test
