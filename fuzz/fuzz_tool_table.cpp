// Feeds bytes to the tool as ZORVELT.INI, read through the terminal's DOS
// with its drives in memory with no window system installed, then checks the
// archiver for both operations. Every value must stay within its limit.

#include "config/tool_table.h"
#include "core/job_state.h"
#include "storage/critical_error.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <cstring>

namespace {

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal({"D/DATA/ZORVELT", "A/DATA"}) {
        for (const char* name : {"LHA", "PKZIP", "PKUNZIP", "UUEX", "UUDX"}) {
            put(("D/DATA/ZORVELT/" + std::string(name) + ".EXE").c_str(),
                "ZVPROG " + std::string(name) + "\r\n");
        }
        storage::install_critical_error_hook();
    }
};

template <std::size_t N>
void require_within(const char (&text)[N], std::size_t limit) {
    if (strnlen(text, N) > limit) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    terminal.put("D/DATA/ZORVELT/ZORVELT.INI", data, size);
    config::read_tool_table(1);
    const config::ToolTable& t = config::tool_table;
    require_within(t.freeze_command, 255);
    require_within(t.melt_command, 255);
    require_within(t.freeze_title, 20);
    require_within(t.melt_title, 20);
    require_within(t.freeze_exe, 127);
    require_within(t.melt_exe, 127);
    require_within(t.freeze_options, 50);
    require_within(t.melt_options, 0);
    require_within(t.archive_ext, 3);
    for (const std::uint16_t operation : {std::uint16_t{1}, std::uint16_t{2}}) {
        if (config::check_archiver(operation) == 1) {
            require_within(core::job_state.archiver_path, 127);
        }
    }
    return 0;
}
