/*
 * Each area keeps its state in objects that live as long as the process, so values left by one run
 * would be met by the next. The test puts a value in fields of every area it names, calls the one
 * reset, and reads the same fields back. Each value written differs from the one expected
 * afterwards, so a field the reset passes over fails at its own line. The checks are EXPECT ones,
 * so one failure doesn't hide the others.
 */
#include "config/tool_table.h"
#include "core/job_state.h"
#include "core/process.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/store.h"
#include "runner/console_emulation.h"
#include "shell/tool_reset.h"
#include "storage/critical_error.h"
#include "titlebar/clock.h"
#include "titlebar/title_bar.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// What one run leaves in every area's state, and the reset taking it all
// back: a second run in the same process starts as the first did.
TEST(ToolReset, EveryAreaStartsAfreshAfterARun) {
    core::process.arg_count = 2;
    core::process.main_window = 5;
    core::job_state.job_cancelled = 1;
    core::job_state.launch_mode = core::LaunchMode::Job;
    std::strcpy(config::tool_table.freeze_command, "LHA A");
    storage::storage_state().last_critical_error = 3;
    docstore::store_state().store_error = 7;
    docstore::store_state().hide_setting = 1;
    runner::console_state.cursor_x = 80;
    // A cell away from the start of the buffer, so clearing just its first row or column would not
    // pass.
    runner::console_state.line_buffer[3][4] = 'X';
    dialogs::destination_dialog.folder_count = 4;
    dialogs::file_name_dialog.character_input_on = 1;
    titlebar::title_bar.clock_timer_active = 1;
    titlebar::clock_state.zone_offset_known = 1;
    // The offset is checked apart from its flag: clearing the flag alone would leave 540 here.
    titlebar::clock_state.zone_offset_minutes = 540;

    shell::reset_tool_state();

    EXPECT_EQ(core::process.arg_count, 0);
    EXPECT_EQ(core::process.main_window, 0);
    EXPECT_EQ(core::job_state.job_cancelled, 0);
    EXPECT_EQ(core::job_state.launch_mode, core::LaunchMode::NotStarted);
    EXPECT_STREQ(config::tool_table.freeze_command, "");
    EXPECT_EQ(storage::storage_state().last_critical_error, 0);
    EXPECT_EQ(docstore::store_state().store_error, 0);
    EXPECT_EQ(docstore::store_state().hide_setting, 0);
    EXPECT_EQ(runner::console_state.cursor_x, 0);
    EXPECT_EQ(runner::console_state.line_buffer[3][4], 0);
    EXPECT_EQ(dialogs::destination_dialog.folder_count, 0);
    EXPECT_EQ(dialogs::file_name_dialog.character_input_on, 0);
    EXPECT_EQ(titlebar::title_bar.clock_timer_active, 0);
    EXPECT_EQ(titlebar::clock_state.zone_offset_known, 0);
    EXPECT_EQ(titlebar::clock_state.zone_offset_minutes, 0);
}

} // namespace
