// The file-name dialog's OK: the checks of the title and the base name,
// the refusal of the store's own names and of replacing a file being compressed, the overwrite
// question, and storing the accepted names in the job state.

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/dos_names.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/sjis_text.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/store.h"
#include "storage/card_checks.h"

#include <cstring>

namespace dialogs {

using core::job_state;
using core::UserMessage;

namespace {

// Single-byte characters a base name may not hold. The device names DOS
// would open instead of a file are all those it knows (core::is_device_name):
// LPT1 or CLOCK$ named a device as much as CON does.
constexpr char kForbiddenNameChars[] = {'*', '?', '/', '"', '=', '\\', ':', ';', '|',
                                        '[', ']', '+', '<', '>', '.',  ',', ' '};

std::uint16_t refuse(UserMessage message, std::uint16_t result) {
    core::show_message(core::process.main_window, message, platform::box::kStyleOk);
    return result;
}

// `base` "." archive_ext into `dest` of `size` bytes; 0 when it does not fit.
std::uint16_t compose_name(char* dest, std::size_t size, const char* base) {
    core::clear_bytes(dest, size);
    return core::append_text(dest, size, base) & core::append_text(dest, size, ".") &
           core::append_text(dest, size, config::tool_table.archive_ext);
}

// 1 when `name` is one of the files being compressed.
bool is_selected_file(const char* name) {
    for (std::uint16_t i = 0; i < job_state.linkage.file_count; ++i) {
        const char* entry = core::file_list_entry(i);
        if (entry != nullptr && std::strncmp(entry, name, core::kDosNameBytes) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::uint16_t is_valid_file_name(const char* name) {
    char copy[kFileFieldBytes] = {};
    core::copy_text(copy, sizeof copy, name);
    for (const char forbidden : kForbiddenNameChars) {
        for (std::uint16_t i = 0; copy[i] != '\0'; ++i) {
            if (copy[i] == forbidden && core::is_trail_byte(copy, i) == 0) {
                return 0;
            }
        }
    }
    core::upper_case(copy);
    return core::is_device_name(copy) == 1 ? 0 : 1;
}

std::uint16_t accept_names(platform::WindowHandle) {
    char* title = file_name_dialog.title_field_buffer;
    char* base = file_name_dialog.file_field_buffer;
    if (title == nullptr || base == nullptr) {
        return names_answer::kRefusedTitle;
    }
    title[kTitleFieldBytes - 1] = '\0';
    base[kFileFieldBytes - 1] = '\0';
    if (title[0] == '\0') {
        return refuse(UserMessage::kEnterDocumentName, names_answer::kRefusedTitle);
    }
    if (base[0] == '\0') {
        return refuse(UserMessage::kEnterFileName, names_answer::kRefusedBaseName);
    }
    if (is_valid_file_name(base) == 0) {
        return refuse(UserMessage::kInvalidFileName, names_answer::kRefusedBaseName);
    }
    core::upper_case(base);

    char name[16];
    char path[core::kPathBytes] = {};
    // A cut path could name another file, so a name that does not fit is
    // refused rather than checked.
    if (compose_name(name, sizeof name, base) == 0 ||
        core::append_text(path, sizeof path, job_state.job.folder) == 0 ||
        core::append_text(path, sizeof path, "\\") == 0 ||
        core::append_text(path, sizeof path, name) == 0) {
        return refuse(UserMessage::kInvalidFileName, names_answer::kRefusedBaseName);
    }
    // The store's own files (its lists, address files) are never an
    // archive's name: the archiver would overwrite the list and the store
    // would refuse to register it.
    if (docstore::is_reserved_name(name)) {
        return refuse(UserMessage::kInvalidFileName, names_answer::kRefusedBaseName);
    }
    // The archive becomes a document: its whole name passes the rule every
    // document name does (a control byte in the base, an extension the
    // tool table made too long).
    char upper[sizeof name];
    core::copy_text(upper, sizeof upper, name);
    core::upper_case(upper);
    if (core::dos_name_fault(upper) != core::NameFault::kUsable) {
        return refuse(UserMessage::kInvalidFileName, names_answer::kRefusedBaseName);
    }
    if (path[0] == 'A' && storage::check_card_writable(core::process.main_window,
                                                       storage::card_flag::kNotReady) != 0) {
        return names_answer::kRefusedTitle;
    }
    job_state.overwrite_existing = 0;
    if (core::file_exists(path) == 1) {
        if (std::strncmp(job_state.job.folder, job_state.linkage.source_folder,
                         sizeof job_state.job.folder) == 0 &&
            is_selected_file(name)) {
            return refuse(UserMessage::kSameInputAndOutput, names_answer::kRefusedBaseName);
        }
        if (core::show_message(core::process.main_window, UserMessage::kOverwriteExisting,
                               platform::box::kStyleYesNo) != platform::box::kYes) {
            return names_answer::kRefusedBaseName;
        }
        job_state.overwrite_existing = 1;
    }
    core::clear_bytes(job_state.job.title, sizeof job_state.job.title);
    core::copy_text(job_state.job.title, sizeof job_state.job.title, title);
    core::clear_bytes(job_state.job.file_name, sizeof job_state.job.file_name);
    core::copy_text(job_state.job.file_name, sizeof job_state.job.file_name, name);
    core::upper_case(job_state.job.file_name);
    return names_answer::kAccepted;
}

} // namespace dialogs
