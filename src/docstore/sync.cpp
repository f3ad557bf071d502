#include "docstore/sync.h"

#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/far_block.h"
#include "docstore/private/sync_names.h"
#include "docstore/store.h"

namespace docstore {

namespace {

// Names a growing list asks for at once, so that each new name does not
// cost a copy of the whole list.
constexpr std::uint16_t kGrowthNames = 32;

bool resize_lists(SyncLists& lists, std::uint16_t capacity) {
    auto* marks = static_cast<std::uint8_t*>(detail::allocate_block(capacity));
    auto* names = static_cast<char*>(detail::allocate_block(std::uint32_t{capacity} * kNameBytes));
    if (marks == nullptr || names == nullptr) {
        detail::release_block(&marks);
        detail::release_block(&names);
        return false;
    }
    detail::copy_bytes(marks, lists.marks, lists.count);
    detail::copy_bytes(names, lists.names, std::size_t{lists.count} * kNameBytes);
    detail::release_block(&lists.marks);
    detail::release_block(&lists.names);
    lists.marks = marks;
    lists.names = names;
    lists.capacity = capacity;
    return true;
}

} // namespace

bool allocate_sync_lists(SyncLists& lists, std::uint16_t records) {
    lists = SyncLists{};
    if (records == 0) {
        return true;
    }
    if (!resize_lists(lists, records)) {
        return false;
    }
    lists.count = records;
    for (std::uint16_t i = 0; i < records; ++i) {
        lists.marks[i] = 1;
    }
    core::clear_bytes(lists.names, std::size_t{records} * kNameBytes);
    return true;
}

void release_sync_lists(SyncLists& lists) {
    detail::release_block(&lists.marks);
    detail::release_block(&lists.names);
    lists.count = 0;
    lists.capacity = 0;
    lists.beyond = 0;
}

// One more name in the lists, marked 0.
bool add_sync_name(SyncLists& lists, const char* name) {
    if (lists.count == 0xFFFF) {
        return false;
    }
    if (lists.count == lists.capacity) {
        const std::uint32_t wanted = std::uint32_t{lists.capacity} + kGrowthNames;
        if (!resize_lists(lists, static_cast<std::uint16_t>(wanted > 0xFFFF ? 0xFFFF : wanted))) {
            return false;
        }
    }
    core::copy_text(lists.names + std::size_t{lists.count} * kNameBytes, kNameBytes, name);
    lists.marks[lists.count] = 0;
    ++lists.count;
    return true;
}

namespace {

// Opens the information file of `folder` and scans the folder into
// `lists`. On success the caller holds the file and the lists; on failure
// both are given back.
std::uint16_t open_and_scan(const char* folder, SyncMode mode, platform::FileHandle& file,
                            std::uint16_t& records, SyncLists& lists) {
    std::uint32_t count = 0;
    const std::uint16_t result = open_info_file(folder, &file, &count);
    if (result != store_code::kOk) {
        return result;
    }
    records = static_cast<std::uint16_t>(count);
    if (!allocate_sync_lists(lists, records)) {
        close_guarded(file);
        return store_code::kNoMemory;
    }
    const std::uint16_t scanned = scan_folder(file, lists, folder, mode);
    if (scanned != store_code::kOk) {
        release_sync_lists(lists);
        close_guarded(file);
    }
    return scanned;
}

} // namespace

std::uint16_t sync_folders(std::uint8_t drive) {
    char top[kPathBytes];
    build_store_path(top, sizeof top, drive == kMainUnit ? kMainUnit : kCard, "DATA");
    platform::FileHandle file = 0;
    std::uint16_t records = 0;
    SyncLists lists;
    std::uint16_t result = open_and_scan(top, SyncMode::Folders, file, records, lists);
    if (result != store_code::kOk) {
        return result;
    }
    result = append_records(file, records, lists.count, lists, top, SyncMode::Folders);
    release_sync_lists(lists);
    return close_with(file, result);
}

std::uint16_t sync_documents(const char* folder, std::uint16_t* unregistered,
                             AddressFiles address_files) {
    if (unregistered != nullptr) {
        *unregistered = 0;
    }
    store_state().repaired = 0;
    platform::FileHandle file = 0;
    std::uint16_t records = 0;
    SyncLists lists;
    std::uint16_t result = open_and_scan(folder, SyncMode::Documents, file, records, lists);
    if (result != store_code::kOk) {
        return result;
    }
    // Every name found on disk keeps or gets a record up to the limit; the
    // list is cut to 500 after the append, and only new names lie past it.
    std::uint32_t on_disk = lists.beyond;
    for (std::uint16_t i = 0; i < lists.count; ++i) {
        on_disk += lists.marks[i] == 0 ? 1U : 0U;
    }
    if (unregistered != nullptr && on_disk > kMaxRecords) {
        const std::uint32_t left = on_disk - kMaxRecords;
        *unregistered = static_cast<std::uint16_t>(left > 0xFFFF ? 0xFFFF : left);
    }
    // A failed append still leaves the address links to be pruned against
    // the records the file holds; it is reported all the same, since the
    // folder's files are then not all registered.
    const std::uint16_t appended =
        append_records(file, records, lists.count, lists, folder, SyncMode::Documents);
    release_sync_lists(lists);
    result = prune_address_info(folder, file, address_files);
    if (result == store_code::kOk) {
        result = appended;
    }
    return close_with(file, result);
}

} // namespace docstore
