#include "runner/captured_run.h"

#include "core/process.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "runner/console_display.h"
#include "runner/console_emulation.h"
#include "storage/critical_error.h"

#include <cstring>

namespace runner {

namespace {

// DOS passes at most 126 bytes of command tail to a program.
constexpr std::size_t kTailCapacity = 127;
constexpr char kRunSwitch[] = "/c ";

// The key wait: ends on a quit message, or on the first message after a
// key-down; neither that key-down nor the message after it is dispatched.
void wait_for_key() {
    std::uint16_t key_seen = 0;
    for (;;) {
        platform::Message message{};
        if (platform::svc::get_message(&message) == 0) {
            return;
        }
        if (key_seen != 0) {
            return;
        }
        if (message.message == platform::msg::kKeyDown) {
            key_seen = 1;
            continue;
        }
        platform::svc::dispatch(&message);
    }
}

} // namespace

std::int16_t run_captured(const char* command_line) {
    refresh_console_area(1);
    start_console(core::process.main_window);
    platform::svc::child_run_starting();
    const std::int16_t result = run_interpreter(command_line);
    platform::svc::child_run_ended();
    stop_console(core::process.main_window);
    // Clears whatever critical error the run recorded; the hook stays.
    storage::install_critical_error_hook();
    wait_for_key();
    refresh_console_area(2);
    return result;
}

std::uint16_t start_console(platform::WindowHandle window) {
    ConsoleState& s = console_state;
    for (auto& row : s.line_buffer) {
        std::memset(row, 0, kConsoleColumns);
    }
    s.cursor_x = 0;
    s.cursor_y = kConsoleTop;
    s.console_window = window;
    hook_video_interrupt();
    s.console_background = kConsoleBackground;
    s.console_text_color = kConsoleTextColor;
    return 1;
}

void stop_console(platform::WindowHandle /*window*/) {
    unhook_video_interrupt();
}

bool fits_command_tail(const char* command_line) {
    const std::size_t length = command_line != nullptr ? std::strlen(command_line) : 0;
    return sizeof(kRunSwitch) - 1 + length < kTailCapacity;
}

std::int16_t run_interpreter(const char* command_line) {
    ConsoleState& s = console_state;
    s.run_dc = platform::svc::get_context(s.console_window);

    std::int16_t result = -1;
    const char* comspec = platform::dos().environment("COMSPEC");
    const std::size_t length = command_line != nullptr ? std::strlen(command_line) : 0;
    // A command line that does not fit the tail is not run cut short.
    if (comspec != nullptr && comspec[0] != '\0' && fits_command_tail(command_line)) {
        char tail[kTailCapacity + 1]{};
        std::memcpy(tail, kRunSwitch, sizeof(kRunSwitch) - 1);
        if (length > 0) {
            // The tail is zeroed and one byte longer than any text it takes.
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
            std::memcpy(tail + sizeof(kRunSwitch) - 1, command_line, length);
        }
        std::uint16_t exit_code = 0;
        if (platform::dos().exec(comspec, tail, exit_code) == platform::dos_error::kNone) {
            result = static_cast<std::int16_t>(exit_code & 0xFF);
        }
    }

    platform::svc::release_context(s.console_window, s.run_dc);
    return result;
}

void hook_video_interrupt() {
    ConsoleState& s = console_state;
    if (s.video_hooked != 0) {
        return; // keep the vector found first, or we would pass calls to ourselves
    }
    s.saved_video_vector = platform::dos().get_vector(platform::interrupt::kVideo);
    platform::dos().set_vector(platform::interrupt::kVideo, &video_interrupt_handler);
    s.video_hooked = 1;
}

void unhook_video_interrupt() {
    ConsoleState& s = console_state;
    if (s.video_hooked == 0) {
        return;
    }
    platform::dos().set_vector(platform::interrupt::kVideo, s.saved_video_vector);
    s.video_hooked = 0;
}

} // namespace runner
