// Feeds bytes to the tool as its linkage file, read through the terminal's
// DOS with its drives in memory and no window system installed (every message
// box answers 0). Whatever the bytes, the read must stay inside its buffers
// and leave a consistent job state.

#include "core/job_state.h"
#include "shell/linkage.h"
#include "storage/critical_error.h"
#include "storage/far_memory.h"
#include "support/require.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <cstring>

namespace {

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal({"D/SYS", "D/DATA/MAIL", "A/DATA"}) {
        put("D/DATA/MAIL/X.TXT", "text");
        // A folder listing with the one document X.TXT.
        put("D/DATA/MAIL/DIRINFO.SYS",
            std::string("AFCH\x01\0\0\0", 8) + "X.TXT" + std::string(70, '\0'));
        storage::install_critical_error_hook();
    }
};

using fuzz_support::require;

template <std::size_t N>
void require_terminated(const char (&text)[N]) {
    require(std::memchr(text, '\0', N) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    terminal.put("D/SYS/LINK.DAT", data, size);
    core::JobState& state = core::job_state;
    storage::release_far_block(&state.file_list);
    core::reset_job_state();
    std::strcpy(core::process.linkage_path, "D:\\SYS\\LINK.DAT");

    const std::uint16_t read = shell::read_linkage();

    require_terminated(state.linkage.return_app);
    require_terminated(state.linkage.source_folder);
    require_terminated(state.linkage.document_file);
    require_terminated(state.job.folder);
    require_terminated(state.job.file_name);
    require_terminated(state.job.title);
    require_terminated(state.card_folder_label);
    require_terminated(state.main_folder_label);
    if (read == 1) {
        require(state.file_list != nullptr && state.linkage.file_count >= 1);
        for (std::uint16_t i = 0; i < state.linkage.file_count; ++i) {
            require(core::file_list_entry(i)[core::kDosNameBytes - 1] == '\0');
        }
    }
    storage::release_far_block(&state.file_list);
    return 0;
}
