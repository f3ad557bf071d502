#include "shell/tool_reset.h"

#include "config/tool_table.h"
#include "core/job_state.h"
#include "core/process.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/store.h"
#include "runner/console_emulation.h"
#include "storage/critical_error.h"
#include "titlebar/title_bar.h"

namespace shell {

void reset_tool_state() {
    core::reset_process_values();
    core::reset_job_state();
    config::reset_tool_table();
    // A hook left installed goes first, so the vector it replaced is back.
    storage::remove_critical_error_hook();
    storage::reset_storage_state();
    docstore::reset_store_state();
    runner::reset_console_state();
    dialogs::reset_destination_dialog();
    dialogs::reset_file_name_dialog();
    titlebar::reset_title_bar_state();
}

} // namespace shell
