#include "docstore/info_files.h"

#include "core/sjis_text.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/records.h"
#include "docstore/store.h"
#include "docstore/sync.h"

namespace docstore {

namespace {

using platform::FileHandle;

bool open_read_write(const char* path, FileHandle& file) {
    return platform::dos().open(path, platform::open_mode::kReadWrite, file) ==
           platform::dos_error::kNone;
}

bool open_for(InfoAccess access, const char* path, FileHandle& file) {
    if (access == InfoAccess::Read) {
        return platform::dos().open(path, platform::open_mode::kRead, file) ==
               platform::dos_error::kNone;
    }
    return open_read_write(path, file);
}

// The records an information file holds: those its count names that are
// whole in the file. A count above them (a list cut short) takes what is
// there, so that a damaged count never makes the list unreadable.
std::uint32_t held_records(std::uint32_t counted, std::uint32_t length, std::uint32_t stride) {
    // The length must be at least kInfoHeaderBytes, or the unsigned subtraction wraps to a huge
    // number. With a stride of 50, a file of 120 bytes after its header holds 2 whole records: a
    // count of 5 gives 2, a count of 1 stays 1.
    const std::uint32_t whole = (length - kInfoHeaderBytes) / stride;
    return counted < whole ? counted : whole;
}

// Copies and upper-cases a folder path; false when it is too long for the
// store's path buffers (with room for a name after it).
bool take_folder(const char* folder, char (&copy)[kPathBytes]) {
    if (folder == nullptr) {
        copy[0] = '\0';
        return false;
    }
    // The 1 is for the backslash between folder and name. A path that is too long is still copied
    // as far as it fits, because bad_folder reads the drive letter from the copy.
    if (core::bounded_length(folder, kPathBytes) + 1 + kNameBytes > kPathBytes) {
        core::copy_text(copy, sizeof copy, folder);
        return false;
    }
    core::copy_text(copy, sizeof copy, folder);
    core::upper_case(copy);
    return true;
}

// Expects an upper-cased path, as take_folder leaves it. "A:\DATA" has 7 characters with DATA at 3
// to 6; "A:\DATA\MAIL" has 12 and is an ordinary folder.
bool is_top_folder(const char* folder) {
    return core::bounded_length(folder, kPathBytes) == 7 && folder[3] == 'D' && folder[4] == 'A' &&
           folder[5] == 'T' && folder[6] == 'A';
}

// The answer when the folder path is unusable: 11 when the drive has no
// DATA folder, else 3.
std::uint16_t bad_folder(const char* folder) {
    // The store error is kMissing whichever of the two codes is returned. Any drive letter other
    // than D, also the empty path left by a null folder, is looked up on A.
    set_store_error(store_code::kMissing);
    const char* top = folder[0] == 'D' ? "D:\\DATA" : "A:\\DATA";
    return detail::path_exists(top) ? store_code::kMissing : store_code::kNoDataFolder;
}

// Replaces a file too short for its header with an empty one and reopens it.
std::uint16_t recreate_and_open(const char* path, std::uint16_t top, FileHandle& file) {
    // The old file has to go first, since create_info_file answers kExists for one that is there.
    // It also closes what it creates, so the file is opened again, and the caller's handle is
    // replaced by the new one.
    close_guarded(file);
    platform::dos().remove(path);
    const std::uint16_t result = create_info_file(path, top);
    if (result != store_code::kOk) {
        return result;
    }
    if (!open_read_write(path, file)) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    return store_code::kOk;
}

} // namespace

std::uint16_t open_info_file(const char* folder, FileHandle* file, std::uint32_t* count,
                             InfoAccess access) {
    char path[kPathBytes];
    if (!take_folder(folder, path) || path[1] != ':' || path[2] != '\\' ||
        !detail::path_exists(path) || file == nullptr || count == nullptr) {
        return bad_folder(path);
    }
    const bool top = is_top_folder(path);
    const std::uint16_t top_flag = top ? 1 : 0;
    const std::uint8_t drive = detail::drive_code_of(path);
    char info[kPathBytes];
    if (!build_store_path(info, sizeof info, kNoDrive, path, "\\",
                          top ? "DATAINFO.SYS" : "DIRINFO.SYS")) {
        return bad_folder(path);
    }

    const detail::Presence presence = detail::probe(info);
    if (presence == detail::Presence::Failed) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    if (presence != detail::Presence::File) {
        set_store_error(store_code::kMissing);
        std::uint16_t result = create_info_file(info, top_flag);
        if (result != store_code::kOk) {
            return result;
        }
        if (top) {
            result = sync_folders(drive);
            if (result != store_code::kOk) {
                return result;
            }
        }
    }

    FileHandle handle = 0;
    if (!open_for(access, info, handle)) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    std::uint32_t length = 0;
    if (!detail::file_length(handle, length)) {
        return fail_read(handle);
    }
    if (length < kInfoHeaderBytes && access == InfoAccess::Read) {
        // Nothing to list; the next change recreates it.
        if (!detail::seek_to(handle, length)) {
            return fail_read(handle);
        }
        *file = handle;
        *count = 0;
        return store_code::kOk;
    }
    if (length < kInfoHeaderBytes) {
        store_state().repaired = 1;
        const std::uint16_t result = recreate_and_open(info, top_flag, handle);
        if (result != store_code::kOk) {
            return result;
        }
        length = kInfoHeaderBytes;
    }
    if (!detail::seek_to(handle, 0)) {
        return fail_read(handle);
    }
    std::uint8_t header[kInfoHeaderBytes];
    if (!read_exact(handle, header, 4, true)) {
        return store_state().store_error;
    }
    const char* magic = top ? kFolderListMagic : kDocumentListMagic;
    for (int i = 0; i < 4; ++i) {
        if (static_cast<char>(header[i]) != magic[i]) {
            close_guarded(handle);
            return store_code::kMissing;
        }
    }
    if (!read_exact(handle, header + 4, 4, true)) {
        return store_state().store_error;
    }
    const std::uint32_t counted = core::get_u32(header + 4);
    const std::uint32_t stride = top ? kFolderRecordBytes : kDocumentRecordBytes;
    std::uint32_t records = held_records(counted, length, stride);
    if (!top && access == InfoAccess::Change && records < counted && counted <= kMaxRecords) {
        // A document list cut short (its last record or more): the file is
        // extended with zero bytes to its count, so a part of a record keeps
        // its name, title and texts as far as they reach. A missing record
        // reads as one with an empty name, which the next synchronisation
        // drops. A count past the limit is no list cut short but a damaged
        // count, and only the records held are taken.
        records = counted;
    }
    if (access == InfoAccess::Read) {
        // A listing changes nothing; it shows what a listing can hold.
        *file = handle;
        *count = records > kMaxRecords ? kMaxRecords : records;
        return store_code::kOk;
    }
    if (records > kMaxRecords) {
        // More than the store can work on: refused rather than cut, which
        // would lose the records past the 500th.
        close_guarded(handle);
        set_store_error(store_code::kTooManyRecords);
        return store_code::kTooManyRecords;
    }
    if (records != counted || (!top && length != kInfoHeaderBytes + stride * records)) {
        store_state().repaired = 1;
    }
    if (records != counted) {
        std::uint8_t bytes[4];
        core::put_u32(bytes, records);
        if (!detail::seek_to(handle, 4)) {
            return fail_write(handle);
        }
        if (!write_exact(handle, bytes, 4, true)) {
            return store_state().store_error;
        }
        if (!detail::seek_to(handle, kInfoHeaderBytes)) {
            return fail_read(handle);
        }
    }
    if (!top) {
        const std::uint32_t expected = kInfoHeaderBytes + stride * records;
        if (length != expected) {
            // Only bytes past the counted records go: records appended by a
            // change that did not finish, or a part of one; or zero bytes
            // complete a list cut short. A file whose length cannot be set
            // is left as it is and reported.
            if (platform::dos().set_length(handle, expected) != platform::dos_error::kNone ||
                !detail::seek_to(handle, kInfoHeaderBytes)) {
                return fail_read(handle);
            }
        }
    }
    *file = handle;
    *count = records;
    return store_code::kOk;
}

// Does not replace an existing file; a caller that wants a fresh one removes it first, as
// recreate_and_open does.
std::uint16_t create_info_file(const char* path, std::uint16_t top) {
    const detail::Presence presence = detail::probe(path);
    if (presence == detail::Presence::File) {
        set_store_error(store_code::kExists);
        return store_code::kExists;
    }
    if (presence == detail::Presence::Failed) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    // Checked before creating, so that a full disk does not leave a file without its header.
    if (free_bytes(detail::dos_drive_of(path)) < kInfoHeaderBytes) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    FileHandle file = 0;
    if (path == nullptr || platform::dos().create(path, platform::attribute::kNormal, 0, file) !=
                               platform::dos_error::kNone) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    InfoHeader header;
    // Only a top of exactly 1 gives a folder list; any other value gives a document list.
    detail::copy_bytes(header.magic, top == 1 ? kFolderListMagic : kDocumentListMagic, 4);
    std::uint8_t bytes[kInfoHeaderBytes];
    encode_info_header(header, bytes);
    if (!write_exact(file, bytes, 4, true) || !write_exact(file, bytes + 4, 4, true)) {
        return store_state().store_error;
    }
    // A failed close is reported as a failure even though both writes succeeded.
    return close_guarded(file) ? store_code::kOk : store_code::kCloseFailed;
}

} // namespace docstore

namespace docstore {

namespace {

constexpr std::uint16_t kTailCut = 0xFFFF;

// The bytes past the whole address records of a file `length` bytes long:
// 0 when there are none; 1 when they are a record cut short whose two names
// are whole, which zero bytes then complete in the file; kTailCut when a
// name is cut there (or the file cannot be read or extended).
std::uint16_t take_short_address_record(platform::FileHandle file, std::uint32_t length) {
    const std::uint32_t tail = (length - kInfoHeaderBytes) % kAddressRecordBytes;
    if (tail == 0) {
        return 0;
    }
    std::uint8_t bytes[kAddressRecordBytes] = {};
    std::uint16_t done = 0;
    if (!detail::seek_to(file, length - tail) ||
        platform::dos().read(file, bytes, static_cast<std::uint16_t>(tail), done) !=
            platform::dos_error::kNone ||
        done != tail) {
        return kTailCut;
    }
    const auto ends_within = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to && i < tail; ++i) {
            if (bytes[i] == 0) {
                return true;
            }
        }
        return false;
    };
    if (!ends_within(0, kNameBytes) || !ends_within(kNameBytes, kAddressRecordBytes)) {
        return kTailCut;
    }
    if (platform::dos().set_length(file, length - tail + kAddressRecordBytes) !=
        platform::dos_error::kNone) {
        return kTailCut;
    }
    return 1;
}

} // namespace

std::uint16_t open_address_info(const char* folder, platform::FileHandle* file,
                                std::uint16_t* count) {
    char path[kPathBytes];
    if (folder == nullptr || file == nullptr || count == nullptr ||
        core::bounded_length(folder, kPathBytes) + 1 + kNameBytes > kPathBytes ||
        folder[0] == '\0' || folder[1] != ':' || folder[2] != '\\' ||
        !detail::path_exists(folder) ||
        !build_store_path(path, sizeof path, kNoDrive, folder, "\\", "ADRINFO.SYS")) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    platform::FileHandle handle = 0;
    std::uint8_t header[kInfoHeaderBytes];
    const detail::Presence presence = detail::probe(path);
    if (presence == detail::Presence::Failed) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    if (presence == detail::Presence::File) {
        if (platform::dos().open(path, platform::open_mode::kReadWrite, handle) !=
            platform::dos_error::kNone) {
            set_store_error(store_code::kReadFailed);
            return store_code::kReadFailed;
        }
        if (!read_exact(handle, header, 4, true)) {
            return store_state().store_error;
        }
        for (int i = 0; i < 4; ++i) {
            if (static_cast<char>(header[i]) != kAddressListMagic[i]) {
                close_guarded(handle);
                return store_code::kMissing;
            }
        }
        if (!read_exact(handle, header + 4, 4, true)) {
            return store_state().store_error;
        }
        std::uint32_t length = 0;
        if (!detail::file_length(handle, length)) {
            return fail_read(handle);
        }
        const std::uint32_t counted = core::get_u32(header + 4);
        std::uint32_t records = held_records(counted, length, kAddressRecordBytes);
        if (records < counted) {
            const std::uint16_t tail = take_short_address_record(handle, length);
            if (tail == kTailCut) {
                return fail_read(handle);
            }
            records += tail;
        }
        if (records != counted ||
            length != kInfoHeaderBytes + std::uint32_t{kAddressRecordBytes} * records) {
            store_state().repaired = 1;
        }
        if (!detail::seek_to(handle, kInfoHeaderBytes)) {
            return fail_read(handle);
        }
        *file = handle;
        *count = static_cast<std::uint16_t>(records > kMaxRecords ? kMaxRecords : records);
        return store_code::kOk;
    }
    const std::uint8_t drive = detail::drive_code_of(folder) == kMainUnit ? kDosDriveD : kDosDriveA;
    if (free_bytes(drive) < kInfoHeaderBytes) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    if (platform::dos().create(path, platform::attribute::kNormal, platform::open_mode::kReadWrite,
                               handle) != platform::dos_error::kNone) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    InfoHeader empty;
    detail::copy_bytes(empty.magic, kAddressListMagic, 4);
    encode_info_header(empty, header);
    if (!write_exact(handle, header, 4, true) || !write_exact(handle, header + 4, 4, true)) {
        const std::uint16_t result = store_state().store_error;
        platform::dos().remove(path);
        return result;
    }
    *file = handle;
    *count = 0;
    return store_code::kOk;
}

} // namespace docstore
