#pragma once
// ZORVELT.INI as the tool finds it: which copy it reads (the card's first,
// then the main unit's), the values the file sets and the table with the
// defaults filled in, each line taken by the tool's own reader of a line;
// and the changes `zorvelt config` makes to the archiver lines, leaving
// every other line of the file as it was.

#include "config/tool_table.h"
#include "dos_files.h"
#include "machine/machine.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr const char* kMainUnitToolTable = "D:\\DATA\\ZORVELT\\ZORVELT.INI";
inline constexpr const char* kCardToolTable = "A:\\DATA\\ZORVELT\\ZORVELT.INI";

struct ToolTableFile {
    std::string path;            // the copy the tool reads; empty: none, defaults only
    std::string bytes;           // its contents
    config::ToolTable from_file; // the values its lines set, no defaults
    config::ToolTable effective; // what the tool works with
    std::string error;           // set when a copy is there but cannot be read
};

// Looks for the tool table on the booted terminal as the tool does; the card
// is only looked at when it is in the terminal.
ToolTableFile find_tool_table(terminal::Machine& machine);

// The program name part of a configured archiver ("LHA.EXE").
std::string program_part(std::string_view configured);

// The file with the [EXENAME] FREEZE= (compress) or MELT= line set to
// `program`; every line that sets it is changed, else one is added to the
// section (made at the end when there is none). Lines end in CR LF.
std::string set_archiver_line(const std::string& bytes, bool compress, const std::string& program);

// The compress options the tool takes from the file's bytes, as its reader
// takes them (upper-cased; the default when no line sets them).
std::string freeze_options_of(const std::string& bytes);

// `options` with LHA.EXE's method switch for "lh5", "lh6" or "lh7" (-M6,
// -M7; none for lh5, which is LHA.EXE's default), any earlier one removed.
std::string with_lzh_method(const std::string& options, const std::string& method);

// The file with its [OPTIONS] FREEZE= line set to `options`, as
// set_archiver_line sets an archiver.
std::string set_options_line(const std::string& bytes, const std::string& options);

} // namespace app
