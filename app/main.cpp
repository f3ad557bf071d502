// The `zorvelt` command.

#include "command_line.h"
#include "launcher.h"
#include "shell/entry.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    const app::ParseOutcome parsed = app::parse_command_line(argc, argv);
    if (!parsed.request) {
        (parsed.output_is_error ? std::cerr : std::cout) << parsed.output;
        return parsed.status;
    }
    app::Launch launch;
    launch.tool = shell::tool_main;
    launch.live_console = isatty(STDOUT_FILENO) == 1;
    return app::run_request(*parsed.request, launch, std::cout, std::cerr);
}
