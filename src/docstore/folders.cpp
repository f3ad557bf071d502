/*
 * Lists the folders of a drive and puts a folder list into display order. list_folders brings the
 * stored list up to date, reads it into one block and passes that through keep_existing_folders
 * before handing it out. order_folders works separately on a FolderOrder: it rearranges the index
 * table and leaves the names where they are, so a position has to be turned into a name through
 * the indexes.
 */
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/private/keep_found.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "platform/sjis.h"

namespace docstore {

namespace {

const char* name_at(const FolderOrder& order, std::uint16_t position) {
    return order.names[order.indexes[position]].name;
}

// Moves the index at `from` to `to`, shifting those between by one.
void move_index(FolderOrder& order, std::uint16_t from, std::uint16_t to) {
    // Shifting instead of swapping keeps the other entries in sorted order: moving position 2 to 0
    // turns indexes 4, 2, 7 into 7, 4, 2. With equal positions nothing changes.
    const std::uint16_t moved = order.indexes[from];
    if (from > to) {
        for (std::uint16_t i = from; i > to; --i) {
            order.indexes[i] = order.indexes[i - 1];
        }
    } else {
        for (std::uint16_t i = from; i < to; ++i) {
            order.indexes[i] = order.indexes[i + 1];
        }
    }
    order.indexes[to] = moved;
}

// The first position from `start` whose name is exactly `name`, or count.
std::uint16_t find_name(const FolderOrder& order, std::uint16_t start, const char* name) {
    for (std::uint16_t i = start; i < order.count; ++i) {
        if (names_equal_exact(name_at(order, i), name)) {
            return i;
        }
    }
    return order.count;
}

} // namespace

std::uint16_t list_folders(std::uint8_t drive, std::uint16_t* count, FolderRecord** names) {
    if (count == nullptr || names == nullptr) {
        return store_code::kNoRecord;
    }
    *count = 0;
    *names = nullptr;
    // Any value other than kMainUnit is taken as the card.
    const std::uint8_t code = drive == kMainUnit ? kMainUnit : kCard;
    // Runs before the list is opened, so the records read below reflect the synchronisation. Its
    // result is not examined; opening the list decides whether to go on.
    sync_folders(code);
    char top[kPathBytes];
    build_store_path(top, sizeof top, code, "DATA");
    platform::FileHandle file = 0;
    std::uint32_t records = 0;
    std::uint16_t result = open_info_file(top, &file, &records, InfoAccess::Read);
    if (result != store_code::kOk) {
        return result;
    }
    // An empty list is a success: the caller gets count 0 and the null pointer set above.
    if (records == 0) {
        close_guarded(file);
        return store_code::kOk;
    }
    // The count is at most 500 here, so the block and the read stay
    // within 16 bits.
    const auto n = static_cast<std::uint16_t>(records);
    auto* list =
        static_cast<FolderRecord*>(detail::allocate_block(std::uint32_t{n} * kFolderRecordBytes));
    if (list == nullptr) {
        close_guarded(file);
        return store_code::kNoMemory;
    }
    // The stored bytes go straight into the array, so FolderRecord must have the layout and size
    // of a record in the file.
    if (!read_exact(file, list, static_cast<std::uint16_t>(n * kFolderRecordBytes), true)) {
        detail::release_block(&list);
        return store_state().store_error;
    }
    close_guarded(file);
    for (std::uint16_t i = 0; i < n; ++i) {
        list[i].name[kNameBytes - 1] = '\0';
    }
    char pattern[kPathBytes];
    build_store_path(pattern, sizeof pattern, code, "DATA\\*.*");
    std::uint16_t kept = n;
    result = keep_existing_folders(pattern, &kept, &list);
    return detail::hand_out_kept(result, list, kept, count, names);
}

std::uint16_t keep_existing_folders(const char* path, std::uint16_t* count, FolderRecord** names) {
    return detail::keep_found(
        path, platform::attribute::kDirectory, count, names,
        [](const platform::FindData& entry, const char* name) {
            // A DOS search with the directory attribute returns ordinary files too, so the
            // attribute is tested again on each entry.
            return (entry.attributes & platform::attribute::kDirectory) != 0 &&
                   !is_reserved_name(name);
        },
        [](const FolderRecord& element) { return element.name; },
        [](FolderRecord&, const platform::FindData&) {});
}

void order_folders(FolderOrder* order, std::uint16_t drive_flag) {
    if (order == nullptr || order->count < 2 || order->indexes == nullptr ||
        order->names == nullptr) {
        return;
    }
    FolderOrder& o = *order;
    const std::uint16_t count = o.count;
    std::uint16_t h = 1;
    // Finds the first gap of the Shell sort. For 100 folders the limit is 11, so h goes 1, 4, 13,
    // and the passes below use 13, 4 and 1. The last pass with gap 1 is what completes the order.
    while (h < count / 9) {
        h = static_cast<std::uint16_t>(3 * h + 1);
    }
    for (; h > 0; h = static_cast<std::uint16_t>(h / 3)) {
        for (std::uint16_t i = h; i < count; ++i) {
            for (std::uint16_t j = i;
                 j >= h &&
                 compare_names(name_at(o, static_cast<std::uint16_t>(j - h)), name_at(o, j)) > 0;
                 j = static_cast<std::uint16_t>(j - h)) {
                const std::uint16_t t = o.indexes[j - h];
                o.indexes[j - h] = o.indexes[j];
                o.indexes[j] = t;
            }
        }
    }
    // With flag 1 the plain name order stands, and no folder gets a special place.
    if (drive_flag == 1) {
        return;
    }
    std::uint16_t start = 0;
    const std::uint16_t outbox = find_name(o, 0, platform::sjis(u8"送信BOX"));
    if (outbox < count) {
        move_index(o, outbox, 0);
        // The inbox goes behind the outbox if there is one, else to the front.
        start = 1;
    }
    const std::uint16_t inbox = find_name(o, start, platform::sjis(u8"受信BOX"));
    if (inbox < count) {
        move_index(o, inbox, start);
    }
    // Searched from 0 because the moves above may have shifted it. Sorted as A, システム, 受信BOX,
    // 送信BOX, the list ends as 送信BOX, 受信BOX, A, システム.
    const std::uint16_t system_folder = find_name(o, 0, platform::sjis(u8"システム"));
    if (system_folder < count) {
        move_index(o, system_folder, static_cast<std::uint16_t>(count - 1));
    }
}

} // namespace docstore
