#pragma once
// The machine's state, shared by the files that implement its calls.

#include "dos/dos_machine.h"

namespace terminal {

struct DosMachine::State {
    std::filesystem::path store_root;
    Settings settings;
    const ProgramRegistry* programs = nullptr;
    EventLog* events = nullptr;
    CardState card = CardState::Ok;
};

} // namespace terminal
