/*
 * Runs a shell command, collects its standard output until the end, then waits for its exit
 * status.
 */
#include "test_support/host_run.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace test_support {

HostRun run_host(const std::string& command) {
    HostRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace test_support
