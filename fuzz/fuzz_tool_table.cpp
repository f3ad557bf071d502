// Feeds bytes to the tool as ZORVELT.INI, read through the terminal's DOS
// on a temporary store with no window system installed, then checks the
// archiver for both operations. Every value must stay within its limit.

#include "config/tool_table.h"
#include "dos/dos_machine.h"
#include "platform/dos.h"
#include "settings/settings.h"
#include "shell/job_state.h"
#include "storage/critical_error.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

struct Terminal {
    std::filesystem::path root;
    terminal::Settings settings;
    std::unique_ptr<terminal::DosMachine> dos;

    Terminal() {
        root = std::filesystem::temp_directory_path() /
               ("zorvelt-fuzz-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "D/DATA/ZORVELT");
        std::filesystem::create_directories(root / "A/DATA");
        for (const char* name : {"LHA", "PKZIP", "PKUNZIP", "UUEX", "UUDX"}) {
            std::ofstream(root / "D/DATA/ZORVELT" / (std::string(name) + ".EXE"))
                << "ZVPROG " << name << "\r\n";
        }
        dos = std::make_unique<terminal::DosMachine>(root, settings, nullptr, nullptr);
        platform::install_dos(dos.get());
        storage::install_critical_error_hook();
    }
    ~Terminal() { std::filesystem::remove_all(root); }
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
    {
        std::ofstream out(terminal.root / "D/DATA/ZORVELT/ZORVELT.INI",
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
            require_within(shell::job_state.archiver_path, 127);
        }
    }
    return 0;
}
