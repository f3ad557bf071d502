/*
 * Runs one compress or extract job by having an external archiver carry out a generated batch
 * file. The job comes from the shared job_state, and run_archiver_job checks the card, the inputs
 * and the free space in that order before anything is written. The chosen branch then writes the
 * batch, runs it from the source folder, deletes the work files and puts the current drive back.
 * Failures found here are shown to the user where they are detected, so callers only pass a result
 * code upwards.
 */
#include "runner/archiver_job.h"

#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "platform/dos.h"
#include "runner/batch_files.h"
#include "runner/captured_run.h"
#include "runner/console_emulation.h"
#include "storage/card_checks.h"

#include <initializer_list>

namespace runner {

namespace {

using core::job_state;
using core::UserMessage;

void report(UserMessage message) {
    core::show_message(core::process.main_window, message, platform::box::kStyleOk);
}

// Joins folder, a backslash and a name; 0 when that does not fit.
std::uint16_t join_path(char* path, std::size_t size, const char* folder, const char* name) {
    // The caller's buffer is reused from one file to the next, so the previous path is cleared
    // before the three parts are appended.
    core::clear_bytes(path, size);
    return core::append_text(path, size, folder) != 0 && core::append_text(path, size, "\\") != 0 &&
                   core::append_text(path, size, name) != 0
               ? 1
               : 0;
}

// DOS drive numbers of the free-space query: 1 for A:, 4 for any other letter.
std::uint8_t drive_number(char letter) {
    return letter == 'A' ? 1 : 4;
}

// Free clusters of the drive of `letter`; false when the query fails.
bool free_clusters(char letter, std::uint16_t& clusters) {
    platform::DiskFree free{};
    if (platform::dos().free_space(drive_number(letter), free) != 0) {
        return false;
    }
    clusters = free.available_clusters;
    return true;
}

// Runs a written batch file from the source folder and restores the
// current drive afterwards; the interpreter's result.
std::int16_t run_batch_from_source(const char* batch_path) {
    platform::Dos& dos = platform::dos();
    const char* source = job_state.linkage.source_folder;
    // This call counts drives from 0 (A is 0, D is 3), unlike the free-space query in
    // drive_number, which counts from 1 (A is 1, D is 4).
    dos.set_current_drive(source[0] == 'A' ? 0 : 3);
    dos.change_directory(source); // a failure is ignored
    const std::int16_t result = run_captured(batch_path);
    // Only -1 is reported here; any other nonzero result is left to the caller.
    if (result == -1) {
        report(UserMessage::kOutOfMemory);
    }
    return result;
}

void restore_drive(std::uint8_t drive) {
    platform::dos().set_current_drive(drive);
}

} // namespace

// Returns 0 on success, -1 when a check stops the job before any batch is written, and -2 when
// writing or running the batch fails.
std::int16_t run_archiver_job(std::uint16_t direction) {
    console_state.collapse_mode = job_state.linkage.operation;

    const char target = job_state.job.folder[0];
    const char source = job_state.linkage.source_folder[0];
    const char program = job_state.archiver_path[0];
    if (target == 'A' || source == 'A' || source == 'a' || program == 'A') {
        // The target card is also checked for write protection.
        const std::uint16_t flags =
            storage::card_flag::kNotReady | storage::card_flag::kOtherError |
            (target == 'A' ? storage::card_flag::kWriteProtect : std::uint16_t{0});
        if (storage::check_card_writable(core::process.main_window, flags) != 0) {
            return -1;
        }
    }
    // The inputs come first and the space check is skipped when they fail, so the user sees one
    // message at most from this pair.
    if (check_job_inputs(direction) == 0 || check_work_space(direction) == 0) {
        return -1;
    }
    const std::uint16_t ok = direction == core::operation::kDecompress ? extract_with_archiver()
                                                                       : compress_with_archiver();
    return ok == 1 ? 0 : -2;
}

std::uint16_t check_job_inputs(std::uint16_t direction) {
    char path[kRunnerPathBytes];
    const char* source = job_state.linkage.source_folder;
    if (direction == core::operation::kDecompress) {
        // A path that cannot be built names no file the run could read; an
        // empty name (the source folder itself) or a folder's is no archive.
        std::uint8_t attributes = 0;
        if (job_state.job.file_name[0] == '\0' ||
            join_path(path, sizeof path, source, job_state.job.file_name) == 0 ||
            platform::dos().get_attributes(path, attributes) != platform::dos_error::kNone ||
            (attributes & platform::attribute::kDirectory) != 0) {
            report(UserMessage::kNothingToDecompress);
            return 0;
        }
        return 1;
    }
    // For this archiver kind the file list is not examined at all, so an empty list passes.
    if (job_state.archiver_kind == core::archiver::kUuex) {
        return 1;
    }
    std::uint16_t present = 0;
    // A null list counts as zero files and ends in the nothing-to-compress message.
    const std::uint16_t count = job_state.file_list != nullptr ? job_state.linkage.file_count : 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        char* entry = job_state.file_list + static_cast<std::size_t>(i) * core::kDosNameBytes;
        // An entry already empty names no file: "S\" alone is the folder.
        if (entry[0] == '\0') {
            continue;
        }
        if (join_path(path, sizeof path, source, entry) == 0 || core::file_exists(path) == 0) {
            // The name is blanked in the shared list itself, so the entry stays empty for whatever
            // reads job_state.file_list after this check. One missing file does not stop the job
            // as long as another is present.
            entry[0] = '\0';
            continue;
        }
        ++present;
    }
    if (present == 0) {
        report(UserMessage::kNothingToCompress);
        return 0;
    }
    return 1;
}

std::uint16_t check_work_space(std::uint16_t direction) {
    const char work_drive = job_state.archiver_path[0];
    const char target_drive = job_state.job.folder[0];
    std::uint16_t clusters = 0;
    if (!free_clusters(work_drive, clusters)) {
        report(UserMessage::kReadWriteFailed);
        return 0;
    }
    // The counts are clusters, not bytes: extracting asks for 1 on the archiver's drive,
    // compressing for 2.
    std::uint16_t needed = direction == core::operation::kDecompress ? 1 : 2;
    if (needed > clusters) {
        report(work_drive == 'A' ? UserMessage::kNoTemporaryFileOnCard
                                 : UserMessage::kNoTemporaryFileOnMain);
        return 0;
    }
    if (!free_clusters(target_drive, clusters)) {
        report(UserMessage::kReadWriteFailed);
        return 0;
    }
    // The letters are compared, not the drive numbers derived from them.
    needed = work_drive == target_drive ? static_cast<std::uint16_t>(needed + 1) : 1;
    if (needed > clusters) {
        report(target_drive == 'A' ? UserMessage::kCardFull : UserMessage::kMainUnitFull);
        return 0;
    }
    return 1;
}

std::uint16_t extract_with_archiver() {
    char batch_path[kRunnerPathBytes]{};
    if (write_extract_batch(batch_path) != 1) {
        report(UserMessage::kReadWriteFailed);
        return 0;
    }
    // Must be read before run_batch_from_source, which switches to the source folder's drive.
    const std::uint8_t remembered = platform::dos().current_drive();
    const std::int16_t result = run_batch_from_source(batch_path);
    delete_work_files(batch_path, nullptr);
    restore_drive(remembered);
    return result == 0 ? 1 : 0;
}

std::uint16_t compress_with_archiver() {
    char batch_path[kRunnerPathBytes]{};
    char work_path[kRunnerPathBytes]{};
    if (write_compress_batch(batch_path, work_path) != 1) {
        report(UserMessage::kReadWriteFailed);
        return 0;
    }
    const std::uint8_t remembered = platform::dos().current_drive();
    const std::int16_t result = run_batch_from_source(batch_path);
    // A result of -1 has already been shown as out of memory by run_batch_from_source, so it is
    // left out to avoid a second message.
    if (result != 0 && result != -1) {
        report(UserMessage::kArchiverFailed);
    }
    delete_work_files(batch_path, work_path);
    restore_drive(remembered);
    return result == 0 ? 1 : 0;
}

void delete_work_files(const char* batch_path, const char* work_path) {
    for (const char* path : {batch_path, work_path}) {
        // Extraction has no second work file and passes null; an empty path is skipped too. The
        // result of the removal is ignored, so a file that cannot be deleted does not change the
        // job's outcome.
        if (path != nullptr && path[0] != '\0') {
            platform::dos().remove(path);
        }
    }
}

} // namespace runner
