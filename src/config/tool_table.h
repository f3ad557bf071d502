#pragma once
// The tool table: which archiver programs the tool runs, with which
// options, under which menu titles and archive extension, and whether a
// configured command replaces the built-in job. Read from ZORVELT.INI
// (the card's copy first, then the main unit's), with built-in defaults.

#include <cstddef>
#include <cstdint>

namespace config {

struct ToolTable {
    char freeze_command[256]{}; // [COMMAND] FREEZE=, at most 255 bytes
    char melt_command[256]{};   // [COMMAND] MELT=
    char freeze_title[21]{};    // [TITLE] FREEZE=, at most 20 bytes
    char melt_title[21]{};      // [TITLE] MELT=
    char freeze_exe[128]{};     // [EXENAME] FREEZE=, at most 127 bytes
    char melt_exe[128]{};       // [EXENAME] MELT=
    char freeze_options[51]{};  // [OPTIONS] FREEZE=, at most 50 bytes
    char melt_options[51]{};    // never read from the file: always empty
    char archive_ext[8]{};      // [EXT], any value line, at most 3 bytes
};

extern ToolTable tool_table;

void reset_tool_table();

// Where the tool's files live on the main unit; the card's copy has the
// drive letter A instead.
inline constexpr const char* kToolFolder = "D:\\DATA\\ZORVELT";

// Reads ZORVELT.INI into tool_table. `unused` is not looked at.
// 0: table ready (read, or defaults without a file); -1: the run must end
// (card power failure, message shown); -2: the file could not be opened
// for another reason (defaults applied).
std::int16_t read_tool_table(std::uint16_t unused);

// One line of the file (without its line end), applied to the table as
// the reader does; `section` carries the current section between lines.
enum class Section : std::uint8_t { None, Command, Title, ExeName, Options, Ext };
void apply_tool_table_line(char* line, Section& section);

// Fills the empty fields with their defaults unless a command is configured.
void apply_tool_table_defaults();

// Checks the configured archiver for `operation` (1 compress, 2 decompress)
// and finds its program: 1 with archiver_kind and archiver_path set; 0 when
// it cannot be used (message 43 or the missing-program notice shown).
std::uint16_t check_archiver(std::uint16_t operation);

} // namespace config
