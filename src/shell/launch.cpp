/*
 * Takes the run from the start-up message to the point where its kind is decided. launch_sequence
 * prepares the window, reads the tool table, reads the linkage file into core::job_state, tries a
 * configured direct command and otherwise hands over to the job. The order matters, because the
 * direct command is composed from both the tool table and the linkage data. Each way out but the
 * job goes through end_run, which records the launch mode and posts the finish message; the job's
 * command posts it itself.
 */
#include "shell/launch.h"

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/sjis_text.h"
#include "dialogs/tool_menu_registration.h"
#include "docstore/store.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "runner/captured_run.h"
#include "shell/button_bar.h"
#include "shell/commands.h"
#include "shell/linkage.h"
#include "shell/main_window.h"
#include "shell/title_frame.h"
#include "storage/card_checks.h"
#include "storage/far_memory.h"

#include <cstring>

namespace shell {

namespace {

constexpr std::uint16_t kTitleBitmapPx = 18;

// The mode is stored before the message is posted, so it is in place when the finish message is
// handled.
void end_run(platform::WindowHandle window, core::LaunchMode mode) {
    core::job_state.launch_mode = mode;
    platform::svc::post_message(window, kFinishMessage, 0, 0);
}

// Characters that would make the interpreter redirect, pipe or split the
// command line; a path from the linkage file must not bring them in.
bool changes_command_line(const char* text) {
    for (std::size_t i = 0; text[i] != '\0'; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // The second byte of a Shift-JIS character can equal '|': 0x83 0x7C is one katakana, not a
        // pipe. A lead byte right before the NUL is not skipped, or the loop would step over the
        // end.
        if (platform::is_sjis_lead_byte(byte) && text[i + 1] != '\0') {
            ++i; // a second byte is part of its character
            continue;
        }
        if (byte < 0x20 || byte == '|' || byte == '<' || byte == '>') {
            return true;
        }
    }
    return false;
}

} // namespace

std::uint16_t prepare_main_window(platform::WindowHandle window) {
    platform::svc::set_focus(window);
    const std::uint16_t bitmap_bytes =
        platform::svc::bitmap_size(kTitleBitmapPx, kTitleBitmapPx, 2);
    core::process.title_bitmap_buffer = storage::allocate_far_block(bitmap_bytes);
    if (core::process.title_bitmap_buffer == nullptr) {
        return 0;
    }
    // The buttons are set only once the bar exists; 0 selects the Help button table.
    if (create_button_bar(window) == 0 || set_button_bar_buttons(0) == 0) {
        core::show_message(window, core::UserMessage::kEnvironmentBroken, platform::box::kStyleOk);
        return 0;
    }
    set_up_title_frame(1);
    docstore::init_store();
    delete_work_files();
    return 1;
}

// The buffer is cleared first, so an empty first byte later covers both an operation without a
// command and one that is neither compress nor decompress.
std::int16_t compose_direct_command(char* buffer) {
    const core::LinkageHeader& linkage = core::job_state.linkage;
    core::clear_bytes(buffer, kDirectCommandBytes);
    if (linkage.operation == core::operation::kDecompress &&
        config::tool_table.melt_command[0] != 0) {
        core::copy_text(buffer, kDirectCommandBytes, config::tool_table.melt_command);
    } else if (linkage.operation == core::operation::kCompress &&
               config::tool_table.freeze_command[0] != 0) {
        core::copy_text(buffer, kDirectCommandBytes, config::tool_table.freeze_command);
    }
    if (buffer[0] == '\0') {
        return 0;
    }
    char* mark = std::strstr(buffer, "%1");
    // A command without "%1" runs exactly as configured, without the document.
    if (mark == nullptr) {
        return 1;
    }
    // "%1" and all after it become the selected document's full path.
    char document[kDirectCommandBytes]{};
    core::copy_text(document, sizeof document, linkage.source_folder);
    core::append_text(document, sizeof document, "\\");
    core::append_text(document, sizeof document, linkage.document_file);
    // Just the path is tested; the configured command may contain a pipe or redirection of its
    // own.
    if (changes_command_line(document)) {
        return -1;
    }
    // With "MELT %1 /X", at is 5: the buffer is cut back to "MELT " and the path appended, so "
    // /X" is dropped.
    const auto at = static_cast<std::size_t>(mark - buffer);
    core::clear_bytes(mark, kDirectCommandBytes - at);
    if (core::append_text(buffer, kDirectCommandBytes, document) == 0) {
        return -1;
    }
    return 1;
}

std::uint16_t run_direct_command() {
    char command[kDirectCommandBytes]{};
    const std::int16_t composed = compose_direct_command(command);
    if (composed == 0) {
        return 0;
    }
    // A cut or altered path would run the command on another file; a line
    // DOS cannot pass on whole would not run at all.
    if (composed < 0 || !runner::fits_command_tail(command)) {
        core::show_message(core::process.main_window, core::UserMessage::kArchiverFailed,
                           platform::box::kStyleOk);
        // The answer is still 1, because a command was configured: launch_sequence must end the
        // run here and not go on to the job.
        return 1;
    }
    runner::run_captured(command);
    return 1;
}

void launch_sequence(platform::WindowHandle window) {
    core::JobState& state = core::job_state;
    if (prepare_main_window(window) != 1) {
        return end_run(window, core::LaunchMode::FailedStart);
    }
    if (config::read_tool_table(1) == -1) {
        return end_run(window, core::LaunchMode::FailedStart);
    }
    if (core::process.arg_count < 2) {
        dialogs::standalone_start();
        return end_run(window, core::LaunchMode::Standalone);
    }
    // A linkage file on drive A needs a usable card before it is opened. Two conditions are asked
    // about here, where the jobs ask for kAll before registering anything.
    if (core::process.linkage_path[0] == 'A' &&
        storage::check_card_writable(core::process.main_window,
                                     storage::card_flag::kNotReady |
                                         storage::card_flag::kOtherError) != 0) {
        return end_run(window, core::LaunchMode::FailedStart);
    }
    if (read_linkage() != 1) {
        return end_run(window, core::LaunchMode::FailedStart);
    }
    // Tried before the archiver check, so a configured command does not depend on that check.
    if (run_direct_command() == 1) {
        return end_run(window, core::LaunchMode::DirectCommand);
    }
    if (config::check_archiver(state.linkage.operation) != 1) {
        return end_run(window, core::LaunchMode::FailedStart);
    }
    // A uuencode job proposes the first selected file's name as its output.
    if (state.archiver_kind == core::archiver::kUuex && state.linkage.file_count != 0) {
        // Replaces the document name that read_linkage had put into job.file_name.
        core::copy_text(state.job.file_name, sizeof state.job.file_name, core::file_list_entry(0));
        core::upper_case(state.job.file_name);
    }
    state.launch_mode = core::LaunchMode::Job;
    handle_command(window, kJobCommand);
}

} // namespace shell
