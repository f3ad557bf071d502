#pragma once
// A small stand-in for the window system at the device service seam, for
// the shell's tests: one main window with its procedure, a posted-message
// queue and loop, message boxes answered from their script (OK when none
// is left), on the shared recording gate that logs every service. When the tool waits with nothing
// queued it is closed (message 0x10), as the system does after it started a program.

#include "platform/service_args.h"
#include "test_support/installed_gate.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace shell_test {

struct Posted {
    platform::WindowHandle window = 0;
    std::uint16_t message = 0;
    std::uint16_t wparam = 0;
};

class RecordingGate final : public test_support::InstalledGate {
public:
    // Back to a fresh system: nothing recorded, nothing failing, no window.
    void reset();

    // Set to make a service answer 0.
    bool fail_start_application = false;
    bool fail_register_class = false;
    bool fail_create_window = false;
    bool fail_button_bar = false;
    bool fail_fill_button_bar = false;
    std::uint16_t card_power = 1;
    // Key presses the user makes when the tool waits with nothing queued
    // (a key-down, then a timer message); after them the tool is closed.
    int pending_keys = 0;

    std::vector<std::uint8_t> button_table; // the 28 bytes given to service 130

    // Read from the log, in order: every post (service 3), the texts of the
    // message boxes, the paths given to service 102.
    std::vector<Posted> posted() const;
    std::vector<std::string> boxes() const;
    std::vector<std::string> started() const;

    static constexpr platform::WindowHandle kWindow = 0x21;
    static constexpr std::uint16_t kInstance = 0x100;

protected:
    std::uint32_t answer(platform::Service id, void* record) override;

private:
    platform::WindowProcedure m_procedure = nullptr;
    std::deque<platform::Message> m_queue;
    bool m_quit = false;
    bool m_closed = false;
};

} // namespace shell_test
