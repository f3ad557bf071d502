#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/private/bytes.h"
#include "docstore/private/close_gaps.h"
#include "docstore/private/far_block.h"
#include "docstore/private/files.h"
#include "docstore/store.h"
#include "storage/sjis_text.h"

namespace docstore {

namespace {

constexpr std::uint16_t kEntryBytes = sizeof(DocumentEntry);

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
    std::uint16_t result = open_info_file(folder, &file, &records);
    if (result != store_code::kOk) {
        const std::uint16_t error = store_state().store_error;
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
        storage::upper_case(first);
        storage::upper_case(second);
    }
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < n; ++i) {
        std::uint8_t bytes[kDocumentRecordBytes];
        if (!read_exact(file, bytes, kDocumentRecordBytes, true)) {
            detail::release_block(&list);
            return store_state().store_error;
        }
        DocumentEntry entry;
        entry.record = decode_document_record(bytes);
        storage::upper_case_bounded(entry.record.name, kNameBytes);
        if (dropped(entry.record, filtered, first, second, include_hidden)) {
            continue;
        }
        entry.record.hidden = entry.record.hidden == 1 ? 1 : 0;
        if (entry.record.level > 3) {
            entry.record.level = 3;
        }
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
    if (result != store_code::kOk) {
        detail::release_block(&list);
        return result;
    }
    if (kept > kMaxRecords) {
        kept = kMaxRecords;
        detail::shrink_block(list, std::uint32_t{kMaxRecords} * kEntryBytes);
    }
    *count = kept;
    *entries = list;
    return store_code::kOk;
}

std::uint16_t attach_file_info(const char* path, std::uint16_t* count, DocumentEntry** entries) {
    const std::uint16_t n = *count;
    DocumentEntry* list = *entries;
    auto* marks = static_cast<std::uint8_t*>(detail::allocate_block(n));
    if (marks == nullptr) {
        return store_code::kNoMemory;
    }
    for (std::uint16_t i = 0; i < n; ++i) {
        marks[i] = 1;
    }
    std::uint16_t matched = 0;
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(path, platform::attribute::kNormal, entry);
    for (; found == platform::dos_error::kNone && matched < n;
         found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        detail::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        if (name[0] == '\0' || (entry.attributes & platform::attribute::kDirectory) != 0) {
            continue;
        }
        for (std::uint16_t i = 0; i < n; ++i) {
            if (marks[i] == 1 && names_equal_case_blind(list[i].record.name, name)) {
                marks[i] = 0;
                list[i].record.spare = 0;
                list[i].size = entry.size;
                list[i].time = entry.time;
                list[i].date = entry.date;
                ++matched;
                break;
            }
        }
    }
    if (found != platform::dos_error::kNone && !detail::search_ended(found)) {
        set_store_error(store_code::kReadFailed);
        detail::release_block(&marks);
        return store_code::kReadFailed;
    }
    if (matched == 0) {
        detail::release_block(&marks);
        detail::release_block(entries);
        *count = 0;
        return store_code::kOk;
    }
    detail::close_gaps(list, marks, n);
    detail::release_block(&marks);
    if (matched < n) {
        detail::shrink_block(list, std::uint32_t{matched} * kEntryBytes);
    }
    *count = matched;
    return store_code::kOk;
}

} // namespace docstore
