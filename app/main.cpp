// The `zorvelt` command.

#include "command_line.h"
#include "dos/dos_machine.h"
#include "launcher.h"
#include "messages.h"
#include "shell/entry.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    app::open_messages(app::locale_dir_beside_program());
    const app::ParseOutcome parsed = app::parse_command_line(argc, argv);
    if (!parsed.request) {
        (parsed.output_is_error ? std::cerr : std::cout) << parsed.output;
        return parsed.status;
    }
    terminal::close_folder_watches_in_child();
    // Without TZ the C library looks at /etc/localtime again for every
    // local time it converts (each file time set); named, it reads it once.
    ::setenv("TZ", ":/etc/localtime", 0);
    app::Launch launch;
    launch.tool = shell::tool_main;
    launch.live_console = isatty(STDOUT_FILENO) == 1;
    return app::run_request(*parsed.request, launch, std::cout, std::cerr);
}
