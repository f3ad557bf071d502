#include "command/interpreter.h"

#include "command/line_parser.h"
#include "command/private/batch_runner.h"
#include "command/private/test_program.h"

namespace terminal {

namespace {

EventLog* g_events = nullptr;

// "COMMAND /c <line>": runs the line, a program or a batch file, and ends
// with the last program's exit code. Without /c there is nothing to do:
// console input is at its end at once.
std::uint8_t command_main(ProgramRun& run) {
    const std::string& tail = run.command_tail;
    std::size_t pos = tail.find_first_not_of(" \t");
    if (pos == std::string::npos || tail.size() < pos + 2 || tail[pos] != '/' ||
        (tail[pos + 1] != 'c' && tail[pos + 1] != 'C')) {
        return 0;
    }
    BatchRunner runner(run.dos, g_events);
    runner.run_line(std::string_view(tail).substr(pos + 2), false);
    return runner.last_code();
}

} // namespace

void register_command_interpreter(ProgramRegistry& registry, EventLog* events) {
    g_events = events;
    registry.add("COMMAND", &command_main);
    registry.add("ZVTEST", &test_program_main);
}

} // namespace terminal
