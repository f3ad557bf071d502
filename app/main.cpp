// The `zorvelt` command.

#include "command_line.h"
#include "common/interruption.h"
#include "dos/dos_machine.h"
#include "launcher.h"
#include "messages.h"
#include "shell/entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVELT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVELT_LEAK_CHECKED 1
#endif
#endif

namespace {

// The first SIGINT, SIGTERM or SIGHUP ends the run as a cancel does (the
// tool's own clean-up, the old archive as it was); a second one ends the
// process at once, and the next start recovers what it left.
// A signal sent to the process and to its group at once (as timeout(1)
// does) comes twice within a moment: that is still the first.
constexpr long kSameSignalNs = 250'000'000;
volatile std::sig_atomic_t g_first_s = 0;
volatile std::sig_atomic_t g_first_ns = 0;

void on_signal(int number) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (terminal::interruption() == 0) {
        g_first_s = static_cast<std::sig_atomic_t>(now.tv_sec);
        g_first_ns = static_cast<std::sig_atomic_t>(now.tv_nsec);
        terminal::note_interruption(number);
        return;
    }
    const long since = (now.tv_sec - g_first_s) * 1'000'000'000L + (now.tv_nsec - g_first_ns);
    if (since >= kSameSignalNs) {
        ::_exit(128 + number);
    }
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

// The process ends without running the destructors of static objects: they
// only give back memory and close the font and code-page libraries, which
// the end of the process does anyway (tens of microseconds of a one-file
// job). What was printed is flushed first. Builds with the leak checker
// end as usual, so that it still runs.
[[noreturn]] void end_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#if defined(ZORVELT_LEAK_CHECKED)
    std::exit(status);
#else
    std::_Exit(status);
#endif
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
    app::open_messages(app::locale_dir_beside_program());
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
        std::cerr << app::fill(app::tr("zorvelt: stopped by {}; the run ended as a cancel does\n"),
                               {signal_name(number)});
        end_process(128 + number);
    }
    end_process(status);
}
