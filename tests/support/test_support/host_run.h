#pragma once
// Runs a host command line (Debian's archivers as the judges of what the
// terminal wrote) through the shell, with what it prints on its standard
// output kept. Every test that runs a host program goes through here.

#include <string>

namespace test_support {

struct HostRun {
    int status = -1;    // the exit status; -1 when the command did not exit
    std::string output; // its standard output
};

HostRun run_host(const std::string& command);

// The exit status alone.
inline int host_status(const std::string& command) {
    return run_host(command).status;
}

} // namespace test_support
