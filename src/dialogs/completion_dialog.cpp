/*
 * Ends a job by showing its archive's details from core::job_state. On initialisation the dialog
 * procedure asks DOS for the archive's size and stores it in the job, then fills the four text
 * controls from that same job. The size must therefore be read before the texts are shown. Closing
 * takes two steps: OK or a failed read posts the close message with a result, and the close
 * handler passes that result to end_dialog.
 */
#include "dialogs/completion_dialog.h"

#include "core/bounded_text.h"
#include "core/process.h"
#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/sjis.h"

#include <cstring>

namespace dialogs {

namespace msg = platform::msg;
namespace id = completion_id;
using core::job_state;

namespace {

constexpr std::size_t kTextBytes = 128;
constexpr std::size_t kWorkBytes = 30;
// "X:\DATA\" before the folder's name.
constexpr std::size_t kFolderNameAt = 8;

} // namespace

std::int16_t open_completion_dialog(platform::WindowHandle owner) {
    return platform::svc::modal_dialog(core::process.app_instance, platform::sjis(u8"終了ﾒｯｾｰｼﾞ"),
                                       owner, completion_dialog_procedure, 0);
}

std::int16_t completion_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                         std::uint16_t wparam, platform::LParam) {
    switch (message) {
    case msg::kDialogInit:
        job_state.open_dialog = kind::kCompletion;
        set_control_font(dialog, id::kOk, kButtonFont);
        if (read_archive_status(&job_state.job) != 1) {
            // The close is only posted, so this handler still fills the controls and returns 1.
            // The dialog ends with 0 when the posted message is handled.
            post_dialog_close(dialog, 0);
        }
        show_completion_texts(dialog);
        return 1;
    case msg::kCommand:
        if (wparam == id::kOk) {
            post_dialog_close(dialog, 1);
        }
        return 0;
    case msg::kPaint:
        paint_dialog_frame(dialog, job_state.open_dialog);
        return 0;
    case msg::kClose:
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        return 1;
    default:
        return 0;
    }
}

// Joins folder, backslash and file name, then looks that path up. The size is stored only after
// the lookup succeeds, so on any failure target->size keeps its former value.
std::uint16_t read_archive_status(core::JobTarget* target) {
    char path[core::kPathBytes] = {};
    // A cut path could name another file.
    if (core::append_text(path, sizeof path, target->folder) == 0 ||
        core::append_text(path, sizeof path, "\\") == 0 ||
        core::append_text(path, sizeof path, target->file_name) == 0) {
        return 0;
    }
    platform::FileStatus status;
    if (platform::dos().status(path, status) != platform::dos_error::kNone) {
        return 0;
    }
    target->size = status.size;
    return 1;
}

void show_completion_texts(platform::WindowHandle dialog) {
    const core::JobTarget& job = job_state.job;
    char text[kTextBytes] = {};
    core::copy_text(text, sizeof text,
                    job_state.folder_medium == core::medium::kMainUnit
                        ? platform::sjis(u8"[本体]－")
                        : platform::sjis(u8"[カード]－"));
    // The folder's name follows the drive and "\DATA\"; a shorter path has none.
    if (core::bounded_length(job.folder, sizeof job.folder) > kFolderNameAt) {
        // With "A:\DATA\WORK" (12 bytes) the text from offset 8 is "WORK". "A:\DATA\" is exactly 8
        // bytes and adds nothing, leaving the medium's label alone.
        core::append_text(text, sizeof text, job.folder + kFolderNameAt);
    }
    set_control_text(dialog, id::kDestination, text);
    set_control_text(dialog, id::kTitle, job.title);
    set_control_text(dialog, id::kFileName, job.file_name);

    core::clear_bytes(text, sizeof text);
    format_byte_count(static_cast<std::int32_t>(job.size), text, sizeof text);
    // The unit goes on after the grouping, because format_byte_count counts everything in `out` as
    // digits.
    core::append_text(text, sizeof text, platform::sjis(u8" ﾊﾞｲﾄ"));
    set_control_text(dialog, id::kSize, text);
}

// Writes the plain number first, then copies it digit by digit with commas put in. 1234567 has 7
// digits, so the leading group has 7 % 3 = 1 and the result is "1,234,567". Numbers of up to three
// digits are left as first written.
void format_byte_count(std::int32_t count, char* out, std::size_t size) {
    platform::svc::format_text(out, size, "%ld", {platform::svc::fmt_signed(count)});
    const std::size_t digits = std::strlen(out);
    if (digits <= 3) {
        return;
    }
    // The commas make the text longer than its source, so it can't be grouped in place. A positive
    // 32-bit count has at most 10 digits and 3 commas, which fits with its terminator, supplied by
    // the zeroed array.
    char work[kWorkBytes] = {};
    std::size_t at = 0;
    std::size_t lead = digits % 3;
    // A digit count divisible by three starts with a full group. With lead left at 0 the comma
    // test would already hold at the first digit, and 123456 would become ",123,456".
    if (lead == 0) {
        lead = 3;
    }
    for (std::size_t i = 0; i < digits && at + 1 < sizeof work; ++i) {
        if (i >= lead && (i - lead) % 3 == 0) {
            work[at++] = ',';
        }
        work[at++] = out[i];
    }
    core::copy_text(out, size, work);
}

} // namespace dialogs
