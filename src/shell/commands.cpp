/*
 * Runs the job or the help for a command; any operation other than kDecompress is compressed.
 */
#include "shell/commands.h"

#include "core/job_state.h"
#include "platform/device.h"
#include "shell/main_window.h"

namespace shell {

// The jobs themselves live in jobs.cpp.
void handle_command(platform::WindowHandle window, std::uint16_t command) {
    if (command == kJobCommand) {
        if (core::job_state.linkage.operation == core::operation::kDecompress) {
            decompress_job(window);
        } else {
            compress_job(window);
        }
        // Posted even after a cancelled or failed job, since the jobs' results are not looked at.
        platform::svc::post_message(window, kFinishMessage, 0, 0);
    } else if (command == kHelpCommand) {
        platform::svc::help(core::process.main_window, kHelpFile, kHelpTopic);
    }
}

} // namespace shell
