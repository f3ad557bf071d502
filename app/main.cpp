// The `zorvelt` command.

#include "command_line.h"
#include "common/interruption.h"
#include "dos/dos_machine.h"
#include "launcher.h"
#include "shell/entry.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

// The first SIGINT, SIGTERM or SIGHUP ends the run as a cancel does (the
// tool's own clean-up, the old archive as it was); a second one ends the
// process at once, and the next start recovers what it left.
void on_signal(int number) {
    if (terminal::interruption() != 0) {
        ::_exit(128 + number);
    }
    terminal::note_interruption(number);
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

const char* signal_name(int number) {
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

} // namespace

int main(int argc, char** argv) {
    catch_signals();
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
    const int status = app::run_request(*parsed.request, launch, std::cout, std::cerr);
    if (const int number = terminal::interruption(); number != 0) {
        std::cout.flush();
        std::cerr << "zorvelt: stopped by " << signal_name(number)
                  << "; the run ended as a cancel does\n";
        return 128 + number;
    }
    return status;
}
