#pragma once
// The interpreter's work: one command line at a time (ECHO, a program with
// its redirections, or a batch file line by line), through DOS only.

#include "platform/dos.h"
#include "settings/events.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

class BatchRunner {
public:
    BatchRunner(platform::Dos& dos, EventLog* events) : m_dos(dos), m_events(events) {}

    // Runs one line; `in_batch` lines are echoed while ECHO is on. Answers
    // true when the line handed control to another batch file, which ends
    // the batch file it stood in.
    bool run_line(std::string_view line, bool in_batch);
    std::uint8_t last_code() const { return m_last_code; }

private:
    struct Redirection {
        platform::FileHandle target = 0;
        platform::FileHandle saved = 0;
        bool active = false;
    };

    void run_batch(const std::string& path);
    void run_program(const std::string& path, const std::string& tail);
    void echo(std::string_view argument);
    std::optional<std::string> resolve(const std::string& program);
    bool redirect(Redirection& r, platform::FileHandle target, const std::string& file, bool write,
                  bool append);
    void restore(Redirection& r);
    void print(std::string_view text);
    void fail(std::string_view message);
    void record(std::string_view line);
    std::string prompt();

    platform::Dos& m_dos;
    EventLog* m_events;
    bool m_echo = true;
    std::uint8_t m_last_code = 0;
    int m_depth = 0;
};

} // namespace terminal
