/*
 * Brings the tool up in nested steps, each entered only when the one before answered nonzero, then
 * pumps messages. On the way out the window class, the application and the critical-error hook are
 * undone in reverse order. The handles go to core::process, where the rest of the tool finds them.
 */
#include "shell/entry.h"

#include "core/job_state.h"
#include "platform/device.h"
#include "shell/main_window.h"
#include "shell/tool_reset.h"
#include "storage/card_checks.h"
#include "storage/critical_error.h"

namespace shell {

namespace {

// The status when the loop never ran: the start failed, which the caller
// must not take for a run that ended well.
constexpr int kStartFailed = 1;

} // namespace

int tool_main(int argc, const char* const* argv) {
    reset_tool_state();
    storage::install_critical_error_hook();
    core::keep_arguments(argc, argv);

    int status = kStartFailed;
    core::process.app_instance = platform::svc::start_application();
    if (core::process.app_instance != 0) {
        static platform::WindowClass window_class;
        window_class.procedure = main_window_procedure;
        window_class.instance = core::process.app_instance;
        window_class.class_name = kMainWindowClass;
        if (platform::svc::register_class(&window_class) != 0) {
            core::process.main_window =
                platform::svc::create_window(core::process.app_instance, kMainWindowClass);
            if (core::process.main_window != 0) {
                // The storage checks show messages on the tool's behalf.
                storage::set_main_window(core::process.main_window);

                platform::svc::show_window(core::process.main_window, 9);
                platform::svc::invalidate(core::process.main_window, nullptr, 0);
                platform::svc::update(core::process.main_window);
                platform::Message message;
                // A zero answer ends the loop and leaves the last message in place for the status
                // below. A message that either filter takes is not dispatched, and the late filter
                // is asked only when the early one declined.
                while (platform::svc::get_message(&message) != 0) {
                    if (platform::svc::message_filter_early(&message) == 0 &&
                        platform::svc::message_filter_late(&message) == 0) {
                        platform::svc::dispatch(&message);
                    }
                }
                status = message.wparam;
            }
            // Reached after a failed window creation too; status is then still kStartFailed.
            platform::svc::unregister_class(kMainWindowClass, core::process.app_instance);
        }
        platform::svc::end_application(core::process.app_instance);
    }
    storage::remove_critical_error_hook();
    return status;
}

} // namespace shell
