// Telling, without a write, whether a synchronisation would change
// anything. The checks follow the synchronisation's own steps: the mends
// of open_info_file and open_address_info (a list not exactly its header
// and counted records long, a count past 500), the scan's case-blind
// matching of found names with records, and the pruning of the address
// list and its files. Each answers true only where that step leaves every
// byte as it is.

#include "core/sjis_text.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/records.h"
#include "docstore/repair.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "platform/sjis.h"

namespace docstore {

namespace {

// An information file read whole, when a synchronisation would take it as
// it is: a file that opens for writing (one that does not is created,
// mended or refused), its magic right, at most 500 records counted and
// exactly the header and those records long (a longer one is cut, a
// shorter one mended, a larger count refused or lowered). Three DOS calls
// into the caller's buffer of `room` bytes, one more than the longest list
// of its kind: this runs before every job.
struct ListBytes {
    std::uint8_t* bytes = nullptr;
    std::uint32_t count = 0;
};

template <std::uint32_t kStride>
constexpr std::uint32_t kListRoom = kInfoHeaderBytes + std::uint32_t{kMaxRecords} * kStride + 1;

bool read_exact_list(const char* path, const char* magic, std::uint32_t stride, ListBytes& list,
                     std::uint32_t room) {
    platform::FileHandle file = 0;
    if (platform::dos().open(path, platform::open_mode::kReadWrite, file) !=
        platform::dos_error::kNone) {
        return false;
    }
    // A DOS read stops short only at the end of the file.
    std::uint16_t length = 0;
    const bool read = platform::dos().read(file, list.bytes, static_cast<std::uint16_t>(room),
                                           length) == platform::dos_error::kNone;
    if (!close_guarded(file) || !read || length < kInfoHeaderBytes || length >= room) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (static_cast<char>(list.bytes[i]) != magic[i]) {
            return false;
        }
    }
    list.count = core::get_u32(list.bytes + 4);
    return list.count <= kMaxRecords && length == kInfoHeaderBytes + list.count * stride;
}

// The 13-byte name of record `index` as the synchronisation reads it: cut
// to 12 bytes.
void record_name(const ListBytes& list, std::uint32_t stride, std::uint32_t index,
                 char name[kNameBytes]) {
    detail::copy_bytes(name, list.bytes + kInfoHeaderBytes + std::size_t{index} * stride,
                       kNameBytes);
    name[kNameBytes - 1] = '\0';
}

// A name folded as names_equal_case_blind compares it, zero bytes after
// its end: two names are equal there exactly when their keys are equal.
void fold_name(const char* name, char key[kNameBytes]) {
    bool trail = false;
    bool ended = false;
    for (std::uint16_t i = 0; i < kNameBytes; ++i) {
        const char c = ended ? '\0' : (trail ? name[i] : core::upper_byte(name[i]));
        key[i] = c;
        ended = ended || c == '\0';
        trail = !trail && platform::is_sjis_lead_byte(static_cast<std::uint8_t>(c));
    }
    key[kNameBytes - 1] = '\0';
}

// The records' names folded and sorted, each taken at most once by a found
// name: the scan marks the first record not yet taken that equals the
// name, so the lists are in step exactly when the found names take every
// key and none is left over.
struct Keys {
    char keys[kMaxRecords][kNameBytes];
    std::uint8_t taken[kMaxRecords];
    std::uint16_t count = 0;
};

char* key_at(Keys& k, std::uint16_t i) {
    return k.keys[i];
}

void make_keys(const ListBytes& list, std::uint32_t stride, Keys& k) {
    k.count = static_cast<std::uint16_t>(list.count);
    core::clear_bytes(k.taken, k.count);
    for (std::uint16_t i = 0; i < k.count; ++i) {
        char name[kNameBytes];
        record_name(list, stride, i, name);
        fold_name(name, key_at(k, i));
    }
    // Shell sort: a list holds at most 500 names.
    std::uint16_t h = 1;
    while (h < k.count / 9) {
        h = static_cast<std::uint16_t>(3 * h + 1);
    }
    for (; h > 0; h = static_cast<std::uint16_t>(h / 3)) {
        for (std::uint16_t i = h; i < k.count; ++i) {
            char moved[kNameBytes];
            detail::copy_bytes(moved, key_at(k, i), kNameBytes);
            std::uint16_t j = i;
            for (; j >= h && compare_names(key_at(k, static_cast<std::uint16_t>(j - h)), moved) > 0;
                 j = static_cast<std::uint16_t>(j - h)) {
                detail::copy_bytes(key_at(k, j), key_at(k, static_cast<std::uint16_t>(j - h)),
                                   kNameBytes);
            }
            detail::copy_bytes(key_at(k, j), moved, kNameBytes);
        }
    }
}

// Takes the first key equal to `key` not taken yet; false when there is
// none (the name would get a new record).
bool take_key(Keys& k, const char* key) {
    std::uint16_t low = 0;
    std::uint16_t high = k.count;
    while (low < high) {
        const auto mid = static_cast<std::uint16_t>(low + (high - low) / 2);
        if (compare_names(key_at(k, mid), key) < 0) {
            low = static_cast<std::uint16_t>(mid + 1);
        } else {
            high = mid;
        }
    }
    for (; low < k.count && compare_names(key_at(k, low), key) == 0; ++low) {
        if (k.taken[low] == 0) {
            k.taken[low] = 1;
            return true;
        }
    }
    return false;
}

// True when the entries of `folder` that get records in `mode` are, one to
// one, the records of `list` (no record stale, no name new unless the list
// is full) and the search ended as searches end.
bool matches_folder(const char* folder, SyncMode mode, const ListBytes& list,
                    std::uint32_t stride) {
    char pattern[kPathBytes];
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\*.*")) {
        return false;
    }
    // The list was read whole: at most 500 records.
    Keys keys;
    make_keys(list, stride, keys);
    bool in_step = true;
    const std::uint8_t mask =
        mode == SyncMode::Folders ? platform::attribute::kDirectory : platform::attribute::kNormal;
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern, mask, entry);
    for (; in_step && found == platform::dos_error::kNone;
         found = platform::dos().find_next(entry)) {
        if (!gets_record(entry, mode)) {
            continue;
        }
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        char key[kNameBytes];
        fold_name(name, key);
        // A new name gets a record, unless the list is full: then the
        // record appended is cut off again with the list.
        in_step = take_key(keys, key) || keys.count >= kMaxRecords;
    }
    in_step = in_step && detail::search_ended(found);
    for (std::uint16_t i = 0; in_step && i < keys.count; ++i) {
        in_step = keys.taken[i] == 1;
    }
    return in_step;
}

// Whether each address record belongs to a listed document and is written
// back as it is read: the pruning then keeps the list byte for byte.
bool addresses_kept(const ListBytes& addresses, const ListBytes& documents) {
    for (std::uint32_t j = 0; j < addresses.count; ++j) {
        const std::uint8_t* at =
            addresses.bytes + kInfoHeaderBytes + std::size_t{j} * kAddressRecordBytes;
        const AddressRecord record = decode_address_record(at);
        std::uint8_t again[kAddressRecordBytes];
        encode_address_record(record, again);
        bool listed = false;
        for (std::uint32_t i = 0; !listed && i < documents.count; ++i) {
            char name[kNameBytes];
            record_name(documents, kDocumentRecordBytes, i, name);
            listed = names_equal_exact(name, record.document);
        }
        for (std::uint16_t b = 0; listed && b < kAddressRecordBytes; ++b) {
            listed = again[b] == at[b];
        }
        if (!listed) {
            return false;
        }
    }
    return true;
}

// Whether the pruning would delete no .ADR file: a list a repair kept
// stops every deletion; else each .ADR file must be named by a record.
bool no_address_file_deleted(const char* folder, const ListBytes& addresses) {
    char pattern[kPathBytes];
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\ADRINFO.*")) {
        return true;
    }
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern, platform::attribute::kNormal, entry);
    bool kept_list = false;
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        core::upper_case(name);
        kept_list = kept_list || is_kept_list_name(name);
    }
    if (!detail::search_ended(found)) {
        return false; // the synchronisation fails there
    }
    if (kept_list || !build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\*.ADR")) {
        return true;
    }
    found = platform::dos().find_first(pattern, platform::attribute::kNormal, entry);
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        bool named = name[0] == '\0';
        for (std::uint32_t j = 0; !named && j < addresses.count; ++j) {
            const auto* record = reinterpret_cast<const char*>(
                addresses.bytes + kInfoHeaderBytes + std::size_t{j} * kAddressRecordBytes);
            named = names_equal_case_blind(record + kNameBytes, name);
        }
        if (!named) {
            return false;
        }
    }
    return detail::search_ended(found);
}

// The folder path as open_info_file takes it: upper-cased, with room for a
// name after it, on a drive. False when the synchronisation would refuse
// it.
bool take_path(const char* folder, char (&path)[kPathBytes]) {
    if (folder == nullptr ||
        core::bounded_length(folder, kPathBytes) + 1 + kNameBytes > kPathBytes) {
        return false;
    }
    core::copy_text(path, sizeof path, folder);
    core::upper_case(path);
    // That the folder exists shows when its list opens.
    return path[1] == ':' && path[2] == '\\';
}

bool is_top_folder(const char* path) {
    return core::bounded_length(path, kPathBytes) == 7 && path[3] == 'D' && path[4] == 'A' &&
           path[5] == 'T' && path[6] == 'A';
}

} // namespace

bool folders_in_step(std::uint8_t drive, std::uint16_t* count, FolderRecord** names) {
    char top[kPathBytes];
    char info[kPathBytes];
    if (!build_store_path(top, sizeof top, drive == kMainUnit ? kMainUnit : kCard, "DATA") ||
        !build_store_path(info, sizeof info, kNoDrive, top, "\\DATAINFO.SYS")) {
        return false;
    }
    std::uint8_t bytes[kListRoom<kFolderRecordBytes>];
    ListBytes list{bytes};
    if (!read_exact_list(info, kFolderListMagic, kFolderRecordBytes, list, sizeof bytes) ||
        !matches_folder(top, SyncMode::Folders, list, kFolderRecordBytes)) {
        return false;
    }
    if (count == nullptr || names == nullptr || list.count == 0) {
        return true;
    }
    // The names as listed, so that a caller reads the list only once.
    auto* records =
        static_cast<FolderRecord*>(detail::allocate_block(list.count * kFolderRecordBytes));
    if (records == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < list.count; ++i) {
        record_name(list, kFolderRecordBytes, i, records[i].name);
    }
    *count = static_cast<std::uint16_t>(list.count);
    *names = records;
    return true;
}

bool documents_in_step(const char* folder, AddressFiles address_files) {
    char path[kPathBytes];
    char info[kPathBytes];
    char address_info[kPathBytes];
    // A drive's DATA folder holds the folder list, not documents.
    if (!take_path(folder, path) || is_top_folder(path) ||
        !build_store_path(info, sizeof info, kNoDrive, path, "\\DIRINFO.SYS") ||
        !build_store_path(address_info, sizeof address_info, kNoDrive, path, "\\ADRINFO.SYS")) {
        return false;
    }
    std::uint8_t document_bytes[kListRoom<kDocumentRecordBytes>];
    std::uint8_t address_bytes[kListRoom<kAddressRecordBytes>];
    ListBytes documents{document_bytes};
    ListBytes addresses{address_bytes};
    return read_exact_list(info, kDocumentListMagic, kDocumentRecordBytes, documents,
                           sizeof document_bytes) &&
           matches_folder(path, SyncMode::Documents, documents, kDocumentRecordBytes) &&
           read_exact_list(address_info, kAddressListMagic, kAddressRecordBytes, addresses,
                           sizeof address_bytes) &&
           addresses_kept(addresses, documents) &&
           (address_files == AddressFiles::Keep || no_address_file_deleted(path, addresses));
}

} // namespace docstore
