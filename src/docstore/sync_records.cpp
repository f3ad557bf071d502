/*
 * Brings the records of an information file in line with the names found in a folder. scan_folder
 * loads the record names, sets the mark of each one it finds on disk to 0 and adds new names
 * behind them. append_records then writes records for the new names, stores the larger count and
 * passes the names still marked 1 to remove_records, which fills the holes from the end, limits
 * the list to 500 and shortens the file. The steps share one open file and one SyncLists, whose
 * order must stay that of the records until the append is done.
 */
#include "core/dos_names.h"
#include "core/sjis_text.h"
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/private/record_reader.h"
#include "docstore/private/sync_names.h"
#include "docstore/records.h"
#include "docstore/store.h"
#include "docstore/sync.h"

namespace docstore {

namespace {

// Records of both kinds begin with the 13-byte name, so read_record_name serves either mode and
// only the stride differs.
std::uint32_t stride_of(SyncMode mode) {
    return mode == SyncMode::Folders ? kFolderRecordBytes : kDocumentRecordBytes;
}

// Offsets are taken in 32 bits: a synchronisation may append past 873
// records before it cuts the list to 500, where 16 bits would wrap onto
// the header.
std::uint32_t record_offset(std::uint32_t index, SyncMode mode) {
    return kInfoHeaderBytes + index * stride_of(mode);
}

// The first 13 bytes of record `index`; a name without NUL is cut to 12
// bytes.
bool read_record_name(detail::RecordReader& reader, std::uint32_t index, char name[kNameBytes]) {
    const std::uint8_t* record = detail::record_bytes(reader, index, kNameBytes);
    if (record == nullptr) {
        return false;
    }
    detail::copy_bytes(name, record, kNameBytes);
    name[kNameBytes - 1] = '\0';
    return true;
}

// The count is a 4-byte field at offset 4 of the header. A failed seek records its error here,
// while write_exact records its own.
bool write_count(platform::FileHandle file, std::uint32_t count) {
    std::uint8_t bytes[4];
    core::put_u32(bytes, count);
    if (!detail::seek_to(file, 4)) {
        set_store_error(store_code::kWriteFailed);
        return false;
    }
    return write_exact(file, bytes, 4, false);
}

} // namespace

bool gets_record(const platform::FindData& entry, SyncMode mode) {
    const std::uint8_t attributes = entry.attributes;
    if (mode == SyncMode::Folders && (attributes & platform::attribute::kDirectory) == 0) {
        return false;
    }
    // The search asks for plain files; anything else is not a document.
    constexpr std::uint8_t kNotPlain = platform::attribute::kDirectory |
                                       platform::attribute::kHidden | platform::attribute::kSystem |
                                       platform::attribute::kVolume;
    if (mode == SyncMode::Documents && (attributes & kNotPlain) != 0) {
        return false;
    }
    // Only a name the DOS opens as this entry gets a record (a volume may
    // hold names it shows but never opens by them).
    char whole[sizeof entry.name + 1] = {};
    // The extra zero byte ends a name that fills the whole field. The fault test thus sees the
    // full name, while the reserved-name test gets the one cut to 12 characters.
    detail::copy_bytes(whole, entry.name, sizeof entry.name);
    char name[kNameBytes];
    core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
    return core::dos_name_fault(whole) == core::NameFault::kUsable && !is_reserved_name(name);
}

// Expects the lists as allocate_sync_lists leaves them: one slot per record and every mark 1. On
// failure the lists stay with the caller, who must release them.
std::uint16_t scan_folder(platform::FileHandle file, SyncLists& lists, const char* folder,
                          SyncMode mode) {
    // Kept apart because lists.count grows during the scan, and only the first `records` names
    // belong to records.
    const std::uint16_t records = lists.count;
    detail::RecordReader reader;
    detail::start_reader(reader, file, stride_of(mode), records);
    for (std::uint16_t i = 0; i < records; ++i) {
        if (!read_record_name(reader, i, lists.names + std::size_t{i} * kNameBytes)) {
            return store_code::kReadFailed;
        }
    }
    char pattern[kPathBytes];
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\*.*")) {
        return store_code::kOk;
    }
    // A DOS search for directories returns plain files as well, so gets_record still has to sort
    // the entries.
    const std::uint8_t mask =
        mode == SyncMode::Folders ? platform::attribute::kDirectory : platform::attribute::kNormal;
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern, mask, entry);
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        if (!gets_record(entry, mode)) {
            continue;
        }
        bool matched = false;
        for (std::uint16_t i = 0; i < records; ++i) {
            // A record matched once is out of the search. If two records carry the same name, one
            // file clears only the first mark, and the other mark later causes one of the two
            // records to be removed.
            if (lists.marks[i] == 1 &&
                names_equal_case_blind(lists.names + std::size_t{i} * kNameBytes, name)) {
                lists.marks[i] = 0;
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // With 20 records the bound is reached at a count of 520; the 501st new name is only
        // counted.
        if (lists.count - records >= kMaxRecords) {
            ++lists.beyond;
            continue;
        }
        // Adding a name may move both blocks, so no pointer into the lists may be held across this
        // call.
        if (!add_sync_name(lists, name)) {
            return store_code::kNoMemory;
        }
    }
    // A search that broke off would make every record not yet seen look
    // stale and lose it.
    if (!detail::search_ended(found)) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    return store_code::kOk;
}

std::uint16_t append_records(platform::FileHandle file, std::uint16_t old_count,
                             std::uint16_t new_count, const SyncLists& lists, const char* folder,
                             SyncMode mode) {
    if (!detail::seek_to(file, record_offset(old_count, mode))) {
        set_store_error(store_code::kWriteFailed);
        return store_code::kWriteFailed;
    }
    // The records go out a batch per write: a full disk still takes the
    // same bytes, up to where the space ends.
    constexpr std::uint16_t kBatch = 48;
    // Sized for the larger record: 48 document records take 3600 bytes, 48 folder records only
    // 624.
    std::uint8_t batch[kBatch * kDocumentRecordBytes];
    const std::uint32_t stride = stride_of(mode);
    std::uint16_t held = 0;
    for (std::uint16_t i = old_count; i < new_count; ++i) {
        const char* name = lists.names + std::size_t{i} * kNameBytes;
        std::uint8_t* bytes = batch + std::size_t{held} * stride;
        if (mode == SyncMode::Folders) {
            detail::copy_bytes(bytes, name, kNameBytes);
        } else {
            DocumentRecord record;
            // The name must be filled in before the title is read, since read_embedded_title finds
            // the document by it.
            core::copy_text(record.name, sizeof record.name, name, kNameBytes);
            char title[31];
            read_embedded_title(folder, record.name, title);
            detail::fill_field(record.title, sizeof record.title, title);
            encode_document_record(record, bytes);
        }
        ++held;
        // Writes when the batch is full or the last name is reached: 100 new names go out as 48,
        // 48 and 4.
        if (held == kBatch || i + 1 == new_count) {
            if (!write_exact(file, batch, static_cast<std::uint16_t>(held * stride), false)) {
                return store_code::kWriteFailed;
            }
            held = 0;
        }
    }
    // The count is raised only after the records are written, so a failed append leaves the old
    // count, which does not cover the partly written tail.
    if (!write_count(file, new_count)) {
        return store_code::kWriteFailed;
    }
    detail::GrowList stale;
    std::uint16_t k = 0;
    for (std::uint16_t i = 0; i < new_count; ++i) {
        if (lists.marks[i] != 1) {
            continue;
        }
        // Running out of memory here leaves the appended records counted in the file; only the
        // removal of stale ones is not done.
        if (!detail::grow_list(stale, kNameBytes)) {
            detail::release_list(stale);
            return store_code::kNoMemory;
        }
        detail::copy_bytes(static_cast<char*>(stale.block) + std::size_t{k} * kNameBytes,
                           lists.names + std::size_t{i} * kNameBytes, kNameBytes);
        ++k;
    }
    // Called even when nothing is stale, because the limit of 500 and the final file length are
    // applied there.
    const std::uint16_t result =
        remove_records(file, new_count, k, static_cast<const char*>(stale.block), mode);
    detail::release_list(stale);
    return result;
}

std::uint16_t remove_records(platform::FileHandle file, std::uint32_t count, std::uint16_t k,
                             const char* names, SyncMode mode) {
    const std::uint32_t stride = stride_of(mode);
    auto* done = static_cast<std::uint8_t*>(detail::allocate_block(k));
    auto* buffer = static_cast<std::uint8_t*>(detail::allocate_block(stride));
    if (done == nullptr || buffer == nullptr) {
        detail::release_block(&done);
        detail::release_block(&buffer);
        return store_code::kNoMemory;
    }
    core::clear_bytes(done, k);
    // The first listed name not yet done that equals `name` exactly, or k.
    auto pending = [&](const char* name) -> std::uint16_t {
        // Each listed name accounts for one record, so a name listed twice removes two records
        // that carry it.
        for (std::uint16_t j = 0; j < k; ++j) {
            if (done[j] == 0 && names_equal_exact(names + std::size_t{j} * kNameBytes, name)) {
                return j;
            }
        }
        return k;
    };
    std::uint16_t result = store_code::kOk;
    std::uint16_t remaining = k;
    // `left` is the number of records still in play; those at or past it have been moved forward
    // or dropped.
    std::uint32_t left = count;
    // Records are only ever written at or before the one read last, so
    // what the reader holds of those after it stays as the file has it.
    detail::RecordReader reader;
    detail::start_reader(reader, file, stride, count);
    for (std::uint32_t i = 0; remaining > 0 && i < left && result == store_code::kOk; ++i) {
        char name[kNameBytes];
        if (!read_record_name(reader, i, name)) {
            result = store_code::kReadFailed;
            break;
        }
        std::uint16_t j = pending(name);
        if (j == k) {
            continue;
        }
        done[j] = 1;
        --remaining;
        // Fill the hole with the last record, skipping last records that
        // are to go themselves. The moved record is not examined again.
        while (true) {
            // For records A B C D with B and D to go, i is 1: D is read and dropped, then C is
            // read and written over B, leaving A C. If B, C and D all go, `last` comes down to i
            // and the list ends there.
            const std::uint32_t last = left - 1;
            if (last == i) {
                left = i;
                break;
            }
            if (!detail::seek_to(file, record_offset(last, mode))) {
                set_store_error(store_code::kReadFailed);
                result = store_code::kReadFailed;
                break;
            }
            if (!read_exact(file, buffer, static_cast<std::uint16_t>(stride), false)) {
                result = store_code::kReadFailed;
                break;
            }
            left = last;
            char moved[kNameBytes];
            detail::copy_bytes(moved, buffer, kNameBytes);
            moved[kNameBytes - 1] = '\0';
            j = pending(moved);
            if (j != k) {
                done[j] = 1;
                --remaining;
                continue;
            }
            if (!detail::seek_to(file, record_offset(i, mode)) ||
                !write_exact(file, buffer, static_cast<std::uint16_t>(stride), false)) {
                set_store_error(store_code::kWriteFailed);
                result = store_code::kWriteFailed;
            }
            break;
        }
    }
    detail::release_block(&done);
    detail::release_block(&buffer);
    // Leaving here keeps the old count and length. No record meant to stay is lost, but one
    // already moved is then in the file twice.
    if (result != store_code::kOk) {
        return result;
    }
    // `k - remaining` is the number actually removed: 520 records less 5 leave 515, which the
    // limit cuts to 500 by dropping the last 15.
    std::uint32_t kept = count - (k - remaining);
    if (kept > kMaxRecords) {
        kept = kMaxRecords;
    }
    // The count goes down before the file is shortened, so it never covers records that have been
    // cut off.
    if (!write_count(file, kept)) {
        return store_code::kWriteFailed;
    }
    if (platform::dos().set_length(file, kInfoHeaderBytes + stride * kept) !=
        platform::dos_error::kNone) {
        set_store_error(store_code::kWriteFailed);
        return store_code::kWriteFailed;
    }
    // By now the file is fully updated; 3 only tells that some listed names matched no record.
    return remaining > 0 ? store_code::kMissing : store_code::kOk;
}

} // namespace docstore
