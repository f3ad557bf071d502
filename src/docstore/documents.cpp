/*
 * Builds the list of documents in a folder from its information file and then checks it against
 * the disk. Records are decoded one at a time, filtered and normalised into a single block, which
 * is shrunk to the entries kept before attach_file_info searches the folder for their files. Until
 * hand_out_kept takes the block, an early exit has to release it, and the caller's count and
 * pointer stay 0 and null.
 */
#include "core/sjis_text.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/private/keep_found.h"
#include "docstore/private/record_reader.h"
#include "docstore/store.h"

namespace docstore {

namespace {

constexpr std::uint16_t kEntryBytes = sizeof(DocumentEntry);

// The two patterns are alternatives: a filtered record goes only when neither matches. The hidden
// test looks for exactly 1, so any other stored value counts as visible.
bool dropped(const DocumentRecord& record, bool filtered, const char* first, const char* second,
             std::uint16_t include_hidden) {
    if (is_reserved_name(record.name)) {
        return true;
    }
    if (filtered && !match_pattern(record.name, first) && !match_pattern(record.name, second)) {
        return true;
    }
    return record.hidden == 1 && include_hidden == 0 && store_state().hide_setting == 1;
}

} // namespace

std::uint16_t list_documents(const char* folder, const char* filter, std::uint16_t* count,
                             DocumentEntry** entries, std::uint16_t include_hidden) {
    if (count == nullptr || entries == nullptr) {
        return store_code::kNoRecord;
    }
    *count = 0;
    *entries = nullptr;
    platform::FileHandle file = 0;
    std::uint32_t records = 0;
    std::uint16_t result = open_info_file(folder, &file, &records, InfoAccess::Read);
    if (result != store_code::kOk) {
        const std::uint16_t error = store_state().store_error;
        // A failed open is answered as an empty listing with kOk, except for these two errors. A
        // close can fail even though only reading was asked for, because open_info_file creates a
        // missing file.
        return (error == store_code::kNoClusterSize || error == store_code::kCloseFailed)
                   ? result
                   : store_code::kOk;
    }
    if (records == 0) {
        close_guarded(file);
        return store_code::kOk;
    }
    // At most 500 records here: the block stays within 16 bits.
    const auto n = static_cast<std::uint16_t>(records);
    // Widening n first makes the product 32 bits wide.
    auto* list =
        static_cast<DocumentEntry*>(detail::allocate_block(std::uint32_t{n} * kEntryBytes));
    if (list == nullptr) {
        close_guarded(file);
        return store_code::kNoMemory;
    }
    char first[13] = {};
    char second[13] = {};
    const bool filtered = filter != nullptr;
    if (filtered) {
        split_filter(filter, first, second);
        core::upper_case(first);
        core::upper_case(second);
    }
    std::uint16_t kept = 0;
    detail::RecordReader reader;
    detail::start_reader(reader, file, kDocumentRecordBytes, n);
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint8_t* bytes = detail::record_bytes(reader, i, kDocumentRecordBytes);
        if (bytes == nullptr) {
            close_guarded(file);
            detail::release_block(&list);
            return store_state().store_error;
        }
        DocumentEntry entry;
        entry.record = decode_document_record(bytes);
        // The patterns were upper-cased above and match_part compares bytes, so the name needs the
        // same case.
        core::upper_case_bounded(entry.record.name, kNameBytes);
        if (dropped(entry.record, filtered, first, second, include_hidden)) {
            continue;
        }
        // A hidden value of 2 becomes 0 and a level of 7 becomes 3.
        entry.record.hidden = entry.record.hidden == 1 ? 1 : 0;
        if (entry.record.level > 3) {
            entry.record.level = 3;
        }
        // Kept entries close up in file order: records 0, 2 and 3 land in elements 0, 1 and 2.
        list[kept++] = entry;
    }
    if (kept == 0) {
        detail::release_block(&list);
        close_guarded(file);
        return store_code::kOk;
    }
    detail::shrink_block(list, std::uint32_t{kept} * kEntryBytes);
    close_guarded(file);
    char pattern[kPathBytes];
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\*.*")) {
        detail::release_block(&list);
        return store_code::kOk;
    }
    result = attach_file_info(pattern, &kept, &list);
    return detail::hand_out_kept(result, list, kept, count, entries);
}

std::uint16_t attach_file_info(const char* path, std::uint16_t* count, DocumentEntry** entries) {
    // An entry stays only if the search finds a non-directory for it; size, time and date come
    // from the disk, not from the record.
    return detail::keep_found(
        path, platform::attribute::kNormal, count, entries,
        [](const platform::FindData& entry, const char*) {
            return (entry.attributes & platform::attribute::kDirectory) == 0;
        },
        [](const DocumentEntry& element) { return element.record.name; },
        [](DocumentEntry& element, const platform::FindData& entry) {
            element.record.spare = 0;
            element.size = entry.size;
            element.time = entry.time;
            element.date = entry.date;
        });
}

} // namespace docstore
