/*
 * Registers documents in a folder's DIRINFO.SYS, as new records or as changes to existing ones.
 * Both ways check the requests before opening the file, upper-case the names in the caller's
 * buffers, leave the matching and writing to store_requests and finish through close_with. Adding
 * also tests the record limit and the free space first, so a refusal there comes before any record
 * is written. A single record goes through add_documents as a request of one.
 */
#include "docstore/document_registration.h"

#include "core/sjis_text.h"
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/store.h"

namespace docstore {

namespace {

// Checks the requests before anything is opened: every name given (2), no
// reserved name (15), none longer than a DOS name (3), which could not be
// stored with its NUL.
std::uint16_t check_requests(std::uint16_t n, const DocumentRequest* requests) {
    if (n > 0 && requests == nullptr) {
        return store_code::kNoRecord;
    }
    for (std::uint16_t i = 0; i < n; ++i) {
        if (requests[i].name == nullptr) {
            return store_code::kNoRecord;
        }
        if (is_reserved_name(requests[i].name)) {
            return store_code::kReservedName;
        }
        // bounded_length stops at 13, so a result of 13 means there is no NUL within the field's
        // size: 12 characters pass, 13 do not.
        if (core::bounded_length(requests[i].name, kNameBytes) >= kNameBytes) {
            set_store_error(store_code::kMissing);
            return store_code::kMissing;
        }
    }
    return store_code::kOk;
}

void upper_case_names(std::uint16_t n, DocumentRequest* requests) {
    for (std::uint16_t i = 0; i < n; ++i) {
        core::upper_case_bounded(requests[i].name, kNameBytes);
    }
}

// Rounds up to whole clusters: 4096 bytes in 2048-byte clusters give 2, 4097 give 3. The cluster
// size must not be 0, which check_space rules out beforehand.
std::uint32_t clusters(std::uint32_t bytes, std::uint32_t cluster) {
    return bytes / cluster + (bytes % cluster != 0 ? 1 : 0);
}

// The space check before appending n records: the clusters the file grows
// by must be free.
std::uint16_t check_space(platform::FileHandle file, const char* folder, std::uint16_t n) {
    const std::uint8_t drive = detail::dos_drive_of(folder);
    const std::uint16_t cluster = cluster_bytes(drive);
    if (cluster == 0) {
        return store_code::kNoClusterSize;
    }
    std::uint32_t old_length = 0;
    if (!detail::file_length(file, old_length)) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    const std::uint32_t new_length = old_length + std::uint32_t{kDocumentRecordBytes} * n;
    // Growth within the last cluster costs nothing. With 2048-byte clusters, going from 2000 to
    // 2040 bytes needs 0, while going from 2000 to 2150 needs one more cluster, 2048 bytes.
    const std::uint32_t needed =
        (clusters(new_length, cluster) - clusters(old_length, cluster)) * cluster;
    if (free_bytes(drive) < needed) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    return store_code::kOk;
}

// Checks the requests and opens the information file of `folder`.
std::uint16_t check_and_open(const char* folder, std::uint16_t n, const DocumentRequest* requests,
                             platform::FileHandle& file, std::uint32_t& count) {
    const std::uint16_t result = check_requests(n, requests);
    if (result != store_code::kOk) {
        return result;
    }
    return open_info_file(folder, &file, &count);
}

} // namespace

std::uint16_t add_document(const char* folder, DocumentRecord* record) {
    if (record == nullptr) {
        return store_code::kNoRecord;
    }
    // Forces the name to end within its field, so a full field loses its last byte instead of
    // being refused. The request points into the record, whose name therefore comes back in upper
    // case.
    record->name[kNameBytes - 1] = '\0';
    DocumentRequest request;
    request.name = record->name;
    request.title = record->title;
    request.aux1 = record->aux1;
    request.aux2 = record->aux2;
    request.hidden = record->hidden;
    request.level = record->level;
    request.reserved = 0;
    request.mark = record->mark;
    return add_documents(folder, 1, &request);
}

std::uint16_t add_documents(const char* folder, std::uint16_t n, DocumentRequest* requests) {
    platform::FileHandle file = 0;
    std::uint32_t count = 0;
    std::uint16_t result = check_and_open(folder, n, requests, file, count);
    if (result != store_code::kOk) {
        return result;
    }
    // count is at most 500 here; more than 500 requests can never fit, and
    // refusing them first keeps the 16-bit sum from wrapping.
    if (n > kMaxRecords || static_cast<std::uint16_t>(count + n) > kMaxRecords) {
        close_guarded(file);
        return store_code::kTooManyRecords;
    }
    result = check_space(file, folder, n);
    if (result != store_code::kOk) {
        close_guarded(file);
        return result;
    }
    // Follows the checks, so a call refused by them leaves the names as given.
    upper_case_names(n, requests);
    result = store_requests(file, count, n, requests, StoreMode::Add, kNoDrive, nullptr);
    return close_with(file, result);
}

std::uint16_t update_documents(const char* folder, std::uint16_t n, DocumentRequest* requests) {
    platform::FileHandle file = 0;
    std::uint32_t count = 0;
    std::uint16_t result = check_and_open(folder, n, requests, file, count);
    if (result != store_code::kOk) {
        return result;
    }
    upper_case_names(n, requests);
    // A drive letter other than D counts as the card. folder + 3 drops the root, so D:\DATA\REPORT
    // is passed on as DATA\REPORT; the path must therefore start with a drive letter, a colon and
    // a backslash.
    const std::uint8_t drive = (folder[0] == 'D' || folder[0] == 'd') ? kMainUnit : kCard;
    result = store_requests(file, count, n, requests, StoreMode::Update, drive, folder + 3);
    return close_with(file, result);
}

} // namespace docstore
