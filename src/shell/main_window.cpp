/*
 * Routes the main window's messages and handles the start and end of the run. Creation posts the
 * start-up message, whose handling runs launch_sequence; the finish message starts the program to
 * return to, and destruction releases resources and posts quit. A case that breaks out of the
 * switch still goes through pass_on to the title bar, while one that returns ends the handling
 * there. The button bar, file list and bitmap buffer live in shared process and job state, which
 * clean_up empties.
 */
#include "shell/main_window.h"

#include "core/bounded_text.h"
#include "core/job_state.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "runner/console_display.h"
#include "shell/commands.h"
#include "shell/launch.h"
#include "storage/far_memory.h"
#include "titlebar/title_bar.h"

namespace shell {

namespace {

constexpr std::uint16_t kMessage48 = 0x48;
constexpr std::uint16_t kMessage503 = 0x503;
constexpr std::uint16_t kMessage504 = 0x504;
constexpr std::uint16_t kMessage505 = 0x505;
constexpr std::uint16_t kMessage535 = 0x535;

// A short fixed busy pause the terminal asks for with 0x535.
void busy_pause() {
    // Volatile keeps the stores, and with them the loop, from being optimised away.
    volatile std::uint8_t sink = 0;
    for (std::uint8_t i = 0; i < 128; ++i) {
        sink = i;
    }
    static_cast<void>(sink);
}

} // namespace

std::uint32_t main_window_procedure(platform::WindowHandle window, std::uint16_t message,
                                    std::uint16_t wparam, platform::LParam lparam) {
    switch (message) {
    case platform::msg::kCreate:
        // Posted instead of called, so the launch runs from the message loop once creation has
        // returned.
        platform::svc::post_message(window, kStartUpMessage, 0, 0);
        break;
    case platform::msg::kDestroy:
        clean_up(window);
        platform::svc::post_quit();
        break;
    case platform::msg::kPaint:
        runner::paint_console_area(window, 0);
        break;
    case platform::msg::kClose:
        platform::svc::destroy_window(window);
        break;
    case kMessage48:
        break;
    case platform::msg::kCommand:
        handle_command(window, wparam);
        break;
    case platform::msg::kPenMove:
        return 0;
    case kMessage503:
        // Only parameter 9 travels on to the title bar; other values are consumed here.
        if (wparam != 9) {
            return 0;
        }
        break;
    case kMessage504:
        return 0;
    case kMessage505:
        // Parameter 9 skips the title bar and goes straight to the default procedure; other values
        // take the usual way through pass_on.
        if (wparam == 9) {
            return platform::svc::default_procedure(window, message, wparam, lparam);
        }
        break;
    case kStartUpMessage:
        launch_sequence(window);
        break;
    case kFinishMessage:
        finish();
        break;
    case kMessage535:
        busy_pause();
        return 0;
    default:
        break;
    }
    return pass_on(window, message, wparam, lparam);
}

std::uint32_t pass_on(platform::WindowHandle window, std::uint16_t message, std::uint16_t wparam,
                      platform::LParam lparam) {
    return titlebar::title_bar_procedure(window, message, wparam, lparam);
}

void delete_work_files() {
    static constexpr const char* kWorkFiles[] = {
        "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$", "D:\\DATA\\ZORVELT\\ZORVLTBT.BAT",
        "A:\\DATA\\ZORVELT\\ZORVLTTP.$$$", "A:\\DATA\\ZORVELT\\ZORVLTBT.BAT"};
    // Results are ignored because a file that does not exist is the normal case.
    for (const char* path : kWorkFiles) {
        platform::dos().remove(path);
    }
}

std::uint16_t clean_up(platform::WindowHandle /*window*/) {
    if (core::process.button_bar != 0) {
        platform::svc::drop_button_bar(core::process.button_bar);
        // Clearing the handle, like the release calls clearing their pointers, makes a second
        // clean-up harmless.
        core::process.button_bar = 0;
    }
    storage::release_far_block(&core::job_state.file_list);
    storage::release_far_block(&core::process.title_bitmap_buffer);
    delete_work_files();
    return 1;
}

void finish() {
    core::LinkageHeader& linkage = core::job_state.linkage;
    // Without a command-line argument the first fixed path replaces whatever return_app holds. The
    // second one applies only when an argument was given but return_app is empty, for instance
    // after the header failed to decode.
    if (core::process.arg_count < 2) {
        core::copy_text(linkage.return_app, sizeof linkage.return_app, "J:\\AP\\ADDIN.EXE");
    }
    if (linkage.return_app[0] == '\0') {
        core::copy_text(linkage.return_app, sizeof linkage.return_app, "I:\\AP\\MAIL.EXE");
    }
    platform::svc::start_program(linkage.return_app);
}

} // namespace shell
