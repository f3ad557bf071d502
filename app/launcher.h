#pragma once
// Carries out one `zorvelt` request: makes or opens the store, plays the
// e-mail application's part (linkage file, program arguments), boots the
// terminal and starts the tool in it, and says in a line or two what the
// run did. Returns the exit status: 0 done, 1 the terminal could not run
// the tool, 2 usage, 3 the answers did not fit what the tool showed, 4 the
// user cancelled, 5 the job failed.

#include "command_line.h"
#include "machine/machine.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace app {

inline constexpr int kStatusDone = 0;
inline constexpr int kStatusNoTerminal = 1;
inline constexpr int kStatusUsage = 2;
inline constexpr int kStatusAnswers = 3;
inline constexpr int kStatusCancelled = 4;
inline constexpr int kStatusFailed = 5;

struct Launch {
    // The tool's entry; null while the tool is not built in.
    terminal::ToolEntry tool = nullptr;
    // stdout is a terminal: the console row being written is rewritten in
    // place; else each row is printed once, as a line.
    bool live_console = false;
    // Called on the booted terminal just before the tool starts (tests).
    std::function<void(terminal::Machine&)> before_run;
    // Called when the tool has ended, before the linkage file is removed.
    std::function<void(terminal::Machine&)> after_run;
};

int run_request(const Request& request, const Launch& launch, std::ostream& out, std::ostream& err);

// $XDG_DATA_HOME/zorvelt, else ~/.local/share/zorvelt; empty when neither
// variable is set.
std::filesystem::path default_store_folder();

} // namespace app
