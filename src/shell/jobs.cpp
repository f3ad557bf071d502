#include "shell/jobs.h"

#include "core/bounded_text.h"
#include "core/messages.h"
#include "dialogs/completion_dialog.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/dialog_frame.h"
#include "dialogs/file_name_dialog.h"
#include "docstore/intents.h"
#include "docstore/listing.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "runner/archiver_job.h"
#include "shell/commands.h"
#include "storage/card_checks.h"
#include "storage/far_memory.h"

#include <cstring>

namespace shell {

using core::UserMessage;

namespace {

constexpr std::size_t kFolderNameAt = 8; // after "A:\DATA\" or "D:\DATA\"

void report(platform::WindowHandle owner, UserMessage message) {
    core::show_message(owner, message, platform::box::kStyleOk);
}

// A dialog that ended without the user's choice (-1: not shown, message
// 39; 0: it could not prepare itself) stops the job, as a cancel does.
bool dialog_went_on(platform::WindowHandle window, std::int16_t result) {
    if (result == dialogs::kDialogNotCreated) {
        report(window, UserMessage::kModuleNotLoaded);
        return false;
    }
    return result == 1 && core::job_state.job_cancelled != 1;
}

// The card is checked again before anything is registered on it.
bool target_card_usable() {
    return core::job_state.job.folder[0] != 'A' ||
           storage::check_card_writable(core::process.main_window, storage::card_flag::kAll) == 0;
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

// The old file of a confirmed overwrite waits under a work name of the
// store's own ("^W…", which no listing, synchronisation or extraction
// touches) in the same folder while the archiver makes a new archive.
struct SetAside {
    char path[core::kPathBytes]{};
    char aside[core::kPathBytes]{};
    bool active = false;
    bool registered = false;           // the old file had a record
    docstore::DocumentRecord record{}; // and this was it
};

constexpr std::uint16_t kAsideNames = 10000;

// folder "\^WZV" nnnn ".OLD" into `aside`; false when it does not fit.
bool aside_name(const char* folder, std::uint16_t number, char (&aside)[core::kPathBytes]) {
    char name[] = "\\^WZV0000.OLD";
    for (std::size_t i = 8; i >= 5; --i) {
        name[i] = static_cast<char>('0' + number % 10);
        number = static_cast<std::uint16_t>(number / 10);
    }
    core::clear_bytes(aside, sizeof aside);
    return core::append_text(aside, sizeof aside, folder) != 0 &&
           core::append_text(aside, sizeof aside, name) != 0;
}

// An archiver that adds to an archive it finds refuses a file that is none;
// such a file is left where it is, for the archiver to refuse as before.
bool archiver_would_refuse(const char* path) {
    const std::uint16_t kind = core::job_state.archiver_kind;
    if (kind != core::archiver::kLha && kind != core::archiver::kPkzip) {
        return false;
    }
    platform::Dos& dos = platform::dos();
    platform::FileHandle file = 0;
    if (dos.open(path, platform::open_mode::kRead, file) != platform::dos_error::kNone) {
        return true;
    }
    std::uint8_t head[7]{};
    std::uint16_t done = 0;
    const std::uint16_t error = dos.read(file, head, sizeof head, done);
    dos.close(file);
    if (error != platform::dos_error::kNone) {
        return true;
    }
    if (kind == core::archiver::kLha) {
        // The first member's header: its method "-l??-" at byte 2.
        return done < 7 || head[2] != '-' || head[3] != 'l' || head[6] != '-';
    }
    // A local header, or the end record of an empty archive.
    return done < 4 || head[0] != 'P' || head[1] != 'K' ||
           !((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
}

// The record of `name` in `folder`, when it has one.
bool read_record(const char* folder, const char* name, docstore::DocumentRecord& record) {
    std::uint16_t count = 0;
    docstore::DocumentEntry* entries = nullptr;
    if (docstore::list_documents(folder, name, &count, &entries, 1) != 0 || entries == nullptr) {
        return false;
    }
    bool found = false;
    for (std::uint16_t i = 0; i < count && !found; ++i) {
        if (docstore::names_equal_exact(entries[i].record.name, name)) {
            record = entries[i].record;
            found = true;
        }
    }
    storage::release_far_block(&entries);
    return found;
}

// Moves the old file out of the archiver's way, once the intent record
// says where it waits (so the next start puts it back should the run die).
// False when it cannot be moved (it stays as it is).
bool set_aside(const core::JobTarget& target, const char* path, SetAside& old) {
    old = SetAside{};
    core::copy_text(old.path, sizeof old.path, path);
    old.registered = read_record(target.folder, target.file_name, old.record);
    for (std::uint16_t n = 0; n < kAsideNames; ++n) {
        if (!aside_name(target.folder, n, old.aside)) {
            return false;
        }
        if (core::file_exists(old.aside) == 1) {
            continue;
        }
        docstore::Intent intent;
        intent.kind = docstore::intent_kind::kOverwrite;
        intent.had_record = old.registered ? 1 : 0;
        core::copy_text(intent.name, sizeof intent.name, target.file_name);
        // The aside's own name, after the folder and its backslash.
        core::copy_text(intent.aside, sizeof intent.aside,
                        old.aside + core::bounded_length(target.folder, sizeof target.folder) + 1);
        intent.record = old.record;
        if (docstore::write_intent(target.folder, intent) != 0) {
            return false;
        }
        old.active = platform::dos().rename(path, old.aside) == platform::dos_error::kNone;
        if (!old.active) {
            docstore::remove_intent(target.folder);
        }
        return old.active;
    }
    return false;
}

// Puts the old file back under its name: what the run made there goes
// first.
void put_back(SetAside& old) {
    if (!old.active) {
        return;
    }
    platform::Dos& dos = platform::dos();
    dos.remove(old.path);
    dos.rename(old.aside, old.path);
    old.active = false;
}

// After a refused registration: the old file's record as it was, in case
// the store changed it before it failed.
void restore_record(const SetAside& old) {
    if (old.registered) {
        docstore::restore_document_record(core::job_state.job.folder, old.record);
    }
}

// The new archive is registered: the old file goes, and with it the
// change's intent record.
void drop_aside(SetAside& old) {
    if (old.active) {
        platform::dos().remove(old.aside);
        old.active = false;
    }
}

// A new archive's name, so that the next start removes it should the run
// die before it is registered.
void note_new_archive(const core::JobTarget& target) {
    docstore::Intent intent;
    intent.kind = docstore::intent_kind::kNewArchive;
    core::copy_text(intent.name, sizeof intent.name, target.file_name);
    docstore::write_intent(target.folder, intent);
}

} // namespace

UserMessage store_error_message(std::uint16_t code) {
    switch (code) {
    case docstore::store_code::kNoSpace:
        return UserMessage::kRegistrationNoSpace;
    case docstore::store_code::kNoClusterSize:
        return UserMessage::kCardNotReady;
    case docstore::store_code::kTooManyRecords:
        return UserMessage::kFolderFull;
    case docstore::store_code::kReservedName:
        return UserMessage::kRegistrationBadName;
    case docstore::store_code::kCloseFailed:
        return UserMessage::kCardBatteryLow;
    default:
        return UserMessage::kRegistrationFailed;
    }
}

void report_store_error(std::uint16_t code) {
    if (code != docstore::store_code::kOk) {
        report(core::process.main_window, store_error_message(code));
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
    request.title = target.title;
    request.hidden = docstore::kKeepHidden;
    request.level = 0;
    request.mark = docstore::kKeepByte;
}

void make_stale_record_request(core::JobTarget& target, docstore::DocumentRequest& request) {
    request = docstore::DocumentRequest{};
    request.name = target.file_name;
    request.title = target.title;
    request.aux1 = "";
    request.aux2 = "";
}

std::uint16_t register_archive(core::JobTarget* target) {
    // A new record first: an overwritten file may have had none. A record
    // already there (5), or a full folder that may hold it (13), is changed
    // instead: that of an overwritten archive keeps its texts, hidden bit
    // and mark; that of a file gone from the folder describes another file
    // and becomes the new archive's.
    docstore::DocumentRecord record;
    make_archive_record(*target, record);
    std::uint16_t code = docstore::add_document(target->folder, &record);
    if (code == docstore::store_code::kExists || code == docstore::store_code::kTooManyRecords) {
        docstore::DocumentRequest request;
        if (core::job_state.overwrite_existing == 1) {
            make_replacement_request(*target, request);
        } else {
            make_stale_record_request(*target, request);
        }
        code = docstore::update_documents(target->folder, 1, &request);
    }
    core::job_state.overwrite_existing = 0;
    if (code != 0) {
        report_store_error(code);
        return 0;
    }
    return 1;
}

std::uint16_t register_extracted_files(const char* folder) {
    std::uint16_t left_out = 0;
    const std::uint16_t code = docstore::sync_documents(folder, &left_out);
    if (code != 0) {
        report_store_error(code);
        return 0;
    }
    if (left_out > 0) {
        show_unregistered(left_out);
        return 0;
    }
    return 1;
}

void compose_unregistered(std::uint16_t count, char (&text)[kUnregisteredBytes]) {
    char digits[6]{};
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + count % 10);
        count = static_cast<std::uint16_t>(count / 10);
    } while (count > 0 && n < sizeof digits - 1);
    char number[6]{};
    for (std::size_t i = 0; i < n; ++i) {
        number[i] = digits[n - 1 - i];
    }
    core::clear_bytes(text, sizeof text);
    core::copy_text(text, sizeof text, core::message_text(UserMessage::kFolderFull));
    core::append_text(text, sizeof text, platform::sjis(u8"\n（未登録のファイル："));
    core::append_text(text, sizeof text, number);
    core::append_text(text, sizeof text, platform::sjis(u8"件）"));
}

void show_unregistered(std::uint16_t count) {
    char text[kUnregisteredBytes];
    compose_unregistered(count, text);
    platform::svc::message_box(core::process.main_window, text, platform::box::kStyleOk);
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
    char path[core::kPathBytes];
    const bool have_path = archive_path(core::job_state.job, path);
    // A confirmed overwrite replaces: the archiver must not add to the old
    // archive, which comes back if anything after this fails.
    SetAside old;
    // A file the archiver refused to replace is the user's, never removed.
    const bool overwrite = core::job_state.overwrite_existing == 1;
    if (overwrite && have_path && !archiver_would_refuse(path)) {
        // A card that cannot be written is told as such, not as a failed move.
        if (!target_card_usable()) {
            return 1;
        }
        if (!set_aside(core::job_state.job, path, old)) {
            report(window, UserMessage::kArchiverFailed);
            return 1;
        }
    }
    const char* folder = core::job_state.job.folder;
    // A medium that takes no intent record takes no archive either: the
    // runner's checks then say why.
    if (!old.active && !overwrite) {
        note_new_archive(core::job_state.job);
    }
    const std::int16_t run = run_archiver(window);
    if (run == -1 || run == -2 || !target_card_usable()) {
        put_back(old);
        docstore::remove_intent(folder);
        return 1;
    }
    if (!have_path || core::file_exists(path) == 0) {
        report(window, UserMessage::kCompressFailed);
        put_back(old);
        docstore::remove_intent(folder);
        return 1;
    }
    if (register_archive(&core::job_state.job) == 1) {
        drop_aside(old);
        docstore::remove_intent(folder);
        if (dialogs::open_completion_dialog(window) == dialogs::kDialogNotCreated) {
            report(window, UserMessage::kModuleNotLoaded);
        }
        return 1;
    }
    // A refused archive is no document: it does not stay in the folder.
    if (old.active) {
        restore_record(old);
        put_back(old);
    } else if (!overwrite) {
        platform::dos().remove(path);
    }
    docstore::remove_intent(folder);
    return 1;
}

} // namespace shell
