#pragma once
// The command interpreter that COMSPEC names ("COMMAND") and a small test
// program ("ZVTEST"), as built-in programs of the terminal. The interpreter
// runs "/c" command lines and batch files; every line it runs goes to the
// event log as {"event":"command","line":...}.

#include "programs/program.h"
#include "settings/events.h"

namespace terminal {

// `events` may be null; it must outlive the programs' runs. The last
// registration's log is the one the programs report to.
void register_command_interpreter(ProgramRegistry& registry, EventLog* events);

} // namespace terminal
