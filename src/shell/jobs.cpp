#include "shell/jobs.h"

#include "core/bounded_text.h"
#include "core/messages.h"
#include "dialogs/completion_dialog.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/sync.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "runner/archiver_job.h"
#include "shell/commands.h"
#include "storage/card_checks.h"

#include <cstring>

namespace shell {

namespace {

constexpr std::uint16_t kCardCheckFlags = 15;
constexpr std::size_t kFolderNameAt = 8; // after "A:\DATA\" or "D:\DATA\"

void report(platform::WindowHandle owner, std::uint16_t message) {
    core::show_message(owner, message, platform::box::kStyleOk);
}

// A dialog that ended without the user's choice (-1: not shown, message
// 39; 0: it could not prepare itself) stops the job, as a cancel does.
bool dialog_went_on(platform::WindowHandle window, std::int16_t result) {
    if (result == dialogs::kDialogNotCreated) {
        report(window, 39);
        return false;
    }
    return result == 1 && core::job_state.job_cancelled != 1;
}

// The card is checked again before anything is registered on it.
bool target_card_usable() {
    return core::job_state.job.folder[0] != 'A' ||
           storage::check_card_writable(core::process.main_window, kCardCheckFlags) == 0;
}

// folder "\" name into `path`; false when that does not fit.
bool archive_path(const core::JobTarget& target, char (&path)[core::kPathBytes]) {
    core::clear_bytes(path, sizeof path);
    return core::append_text(path, sizeof path, target.folder) != 0 &&
           core::append_text(path, sizeof path, "\\") != 0 &&
           core::append_text(path, sizeof path, target.file_name) != 0;
}

// Appends `text` at `at` in `line`, stopping at `end` without splitting a
// double-byte character; answers the new position.
std::size_t put_text(char* line, std::size_t at, std::size_t end, const char* text) {
    for (std::size_t i = 0; text[i] != '\0' && at < end; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (platform::is_sjis_lead_byte(byte) && text[i + 1] != '\0') {
            if (at + 2 > end) {
                break;
            }
            line[at++] = text[i++];
        }
        line[at++] = text[i];
    }
    return at;
}

void pad_blanks(char* line, std::size_t from, std::size_t end) {
    for (std::size_t i = from; i < end; ++i) {
        line[i] = ' ';
    }
}

// The closed dialogs leave their area to repaint; that paint would come
// during the key wait after the run and cover the archiver's output, so
// it is done before the console is cleared.
std::int16_t run_archiver(platform::WindowHandle window) {
    platform::svc::update(window);
    return runner::run_archiver_job(core::job_state.linkage.operation);
}

} // namespace

std::uint16_t store_error_message(std::uint16_t code) {
    switch (code) {
    case 0:
        return 0;
    case 4:
        return 32;
    case 6:
        return 3;
    case 7:
        return 2;
    case 13:
        return 33;
    case 15:
        return 34;
    case 19:
        return 1;
    case 20:
        return 35;
    default:
        return 31;
    }
}

void report_store_error(std::uint16_t code) {
    const std::uint16_t message = store_error_message(code);
    if (message != 0) {
        report(core::process.main_window, message);
    }
}

void make_archive_record(const core::JobTarget& target, docstore::DocumentRecord& record) {
    record = docstore::DocumentRecord{};
    std::memcpy(record.name, target.file_name,
                core::bounded_length(target.file_name, sizeof record.name));
    // A title that fills the field is stored without its NUL.
    std::memcpy(record.title, target.title,
                core::bounded_length(target.title, sizeof record.title));
}

void make_replacement_request(core::JobTarget& target, docstore::DocumentRequest& request) {
    request = docstore::DocumentRequest{};
    request.name = target.file_name;
    request.hidden = docstore::kKeepHidden;
    request.level = 0;
    request.mark = docstore::kKeepByte;
}

std::uint16_t register_archive(core::JobTarget* target) {
    std::uint16_t code = 0;
    if (core::job_state.overwrite_existing != 1) {
        docstore::DocumentRecord record;
        make_archive_record(*target, record);
        code = docstore::add_document(target->folder, &record);
    } else {
        docstore::DocumentRequest request;
        make_replacement_request(*target, request);
        code = docstore::update_documents(target->folder, 1, &request);
        core::job_state.overwrite_existing = 0;
    }
    if (code != 0) {
        report_store_error(code);
        return 0;
    }
    return 1;
}

std::uint16_t register_extracted_files(const char* folder) {
    const std::uint16_t code = docstore::sync_documents(folder);
    if (code != 0) {
        report_store_error(code);
        return 0;
    }
    return 1;
}

void compose_decompress_result(char (&text)[kDecompressResultBytes]) {
    constexpr std::size_t kNameLineEnd = 27;
    constexpr std::size_t kFolderLineAt = 28;
    constexpr std::size_t kFolderLineEnd = 55;
    char line[64]{};
    std::size_t at = put_text(line, 0, kNameLineEnd, platform::sjis(u8"ファイル名："));
    at = put_text(line, at, kNameLineEnd, core::job_state.job.file_name);
    pad_blanks(line, at, kNameLineEnd);
    line[kNameLineEnd] = '\n';

    at = put_text(line, kFolderLineAt, kFolderLineEnd, platform::sjis(u8"解凍先："));
    const char8_t* mark =
        core::job_state.folder_medium == core::medium::kCard ? u8"[カード]－" : u8"[本体]－";
    at = put_text(line, at, kFolderLineEnd, platform::sjis(mark));
    const char* folder = core::job_state.job.folder;
    if (core::bounded_length(folder, sizeof core::job_state.job.folder) > kFolderNameAt) {
        at = put_text(line, at, kFolderLineEnd, folder + kFolderNameAt);
    }
    pad_blanks(line, at, kFolderLineEnd);
    line[kFolderLineEnd] = '\0';

    core::clear_bytes(text, sizeof text);
    core::copy_text(text, sizeof text, platform::sjis(u8"正常に終了しました。\n"));
    core::append_text(text, sizeof text, line);
}

void show_decompress_result() {
    char text[kDecompressResultBytes];
    compose_decompress_result(text);
    platform::svc::message_box(core::process.main_window, text, platform::box::kStyleOk);
}

std::uint16_t decompress_job(platform::WindowHandle window) {
    if (!dialog_went_on(window, dialogs::open_destination_dialog(window))) {
        return 1;
    }
    const std::int16_t run = run_archiver(window);
    if (run == -1 || !target_card_usable()) {
        return 1;
    }
    // What the archiver extracted before a failure is registered as well.
    if (register_extracted_files(core::job_state.job.folder) != 1 || run == -2) {
        return 1;
    }
    show_decompress_result();
    return 1;
}

std::uint16_t compress_job(platform::WindowHandle window) {
    for (;;) {
        if (!dialog_went_on(window, dialogs::open_destination_dialog(window)) ||
            !dialog_went_on(window, dialogs::open_file_name_dialog(window))) {
            return 1;
        }
        if (core::job_state.back_to_destination != 1) {
            break;
        }
        core::job_state.back_to_destination = 0;
    }
    const std::int16_t run = run_archiver(window);
    if (run == -1 || run == -2 || !target_card_usable()) {
        return 1;
    }
    char path[core::kPathBytes];
    if (!archive_path(core::job_state.job, path) || core::file_exists(path) == 0) {
        report(window, 41);
        return 1;
    }
    if (register_archive(&core::job_state.job) == 1) {
        if (dialogs::open_completion_dialog(window) == dialogs::kDialogNotCreated) {
            report(window, 39);
        }
        return 1;
    }
    // A refused archive is no document: it does not stay in the folder.
    platform::dos().remove(path);
    return 1;
}

} // namespace shell
