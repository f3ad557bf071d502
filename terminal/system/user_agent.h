#pragma once
// The one the window system asks when the tool waits for the user: the
// scripted user of a headless run, an interactive front end, or a test.

#include "system/desk.h"

namespace terminal {

enum class Step {
    Acted, // the agent did one thing through the desk
    Stop,  // nothing fits: the system unwinds the run (see System::abandoned)
};

class UserAgent {
public:
    virtual ~UserAgent() = default;
    virtual Step act(Desk& desk) = 0;
};

} // namespace terminal
