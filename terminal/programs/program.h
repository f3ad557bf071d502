#pragma once
// The terminal's built-in programs. A program file on a drive (for example
// D:\DATA\ZORVELT\LHA.EXE) is a small marker file naming one of them; DOS's
// exec reads the marker and runs the program it names with the command tail.
// Programs reach files and the screen only through DOS: output to handle 1
// reaches the video BIOS byte by byte unless the interpreter redirected it.

#include "platform/dos.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

struct ProgramRun {
    platform::Dos& dos;
    std::string program_path; // the DOS path exec was given, upper-cased
    std::string command_tail; // Shift-JIS bytes after the program name, leading blanks kept
};

// Returns the program's exit code (0 = success).
using ProgramEntry = std::uint8_t (*)(ProgramRun& run);

// Marker file contents: "ZVPROG " followed by the program's name and a line
// break, for example "ZVPROG LHA\r\n". Anything else is no program.
inline constexpr std::string_view kMarkerPrefix = "ZVPROG ";
std::string marker_text(std::string_view program_name);
std::optional<std::string> parse_marker(std::string_view file_bytes);

class ProgramRegistry {
public:
    void add(std::string_view name, ProgramEntry entry) { m_programs[std::string(name)] = entry; }
    ProgramEntry find(std::string_view name) const {
        auto it = m_programs.find(std::string(name));
        return it == m_programs.end() ? nullptr : it->second;
    }

private:
    std::map<std::string, ProgramEntry> m_programs;
};

} // namespace terminal
