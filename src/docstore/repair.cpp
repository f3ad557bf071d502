#include "docstore/repair.h"

#include "core/bounded_text.h"
#include "core/dos_names.h"
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/records.h"
#include "docstore/sync.h"

#include <initializer_list>

namespace docstore {

namespace {

// What a list whose opening answered `code` needs: set aside and rebuilt
// (a wrong magic, or bytes the store cannot read), or nothing here.
bool unreadable(std::uint16_t code) {
    return code == store_code::kMissing || code == store_code::kReadFailed;
}

// Renames `base`.SYS of the folder to `base`.NNN, the first number no file
// has; `kept_as` receives the new name.
std::uint16_t set_aside(const char* folder, const char* base, char (&kept_as)[kNameBytes]) {
    char from[kPathBytes];
    char name[kNameBytes];
    core::copy_text(name, sizeof name, base);
    core::append_text(name, sizeof name, ".SYS");
    if (!build_store_path(from, sizeof from, kNoDrive, folder, "\\", name)) {
        return store_code::kMissing;
    }
    for (unsigned n = 1; n <= 999; ++n) {
        char number[4] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                          static_cast<char>('0' + n % 10), '\0'};
        core::copy_text(name, sizeof name, base);
        core::append_text(name, sizeof name, ".");
        core::append_text(name, sizeof name, number);
        char to[kPathBytes];
        if (!build_store_path(to, sizeof to, kNoDrive, folder, "\\", name)) {
            return store_code::kMissing;
        }
        const detail::Presence presence = detail::probe(to);
        if (presence == detail::Presence::Failed) {
            set_store_error(store_code::kReadFailed);
            return store_code::kReadFailed;
        }
        if (presence != detail::Presence::Missing) {
            continue;
        }
        if (platform::dos().rename(from, to) != platform::dos_error::kNone) {
            set_store_error(store_code::kWriteFailed);
            return store_code::kWriteFailed;
        }
        core::copy_text(kept_as, sizeof kept_as, name);
        return store_code::kOk;
    }
    set_store_error(store_code::kExists);
    return store_code::kExists;
}

// A name field of `size` bytes that ends within it and is a usable name.
bool whole_name(const std::uint8_t* field, std::size_t size) {
    char name[kNameBytes] = {};
    for (std::size_t i = 0; i < size && i < sizeof name; ++i) {
        if (field[i] == 0) {
            return core::dos_name_fault(name) == core::NameFault::kUsable;
        }
        name[i] = static_cast<char>(field[i]);
    }
    return false;
}

// Writes a new ADRINFO.SYS from the records of the kept file `kept` whose
// two names are whole DOS names, wherever its header says otherwise.
std::uint16_t rebuild_address_list(const char* folder, const char* kept, std::uint16_t& records) {
    records = 0;
    char old_path[kPathBytes];
    char new_path[kPathBytes];
    if (!build_store_path(old_path, sizeof old_path, kNoDrive, folder, "\\", kept) ||
        !build_store_path(new_path, sizeof new_path, kNoDrive, folder, "\\ADRINFO.SYS")) {
        return store_code::kMissing;
    }
    platform::FileHandle from = 0;
    if (platform::dos().open(old_path, platform::open_mode::kRead, from) !=
        platform::dos_error::kNone) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    platform::FileHandle to = 0;
    std::uint16_t result = open_address_info(folder, &to, &records);
    if (result != store_code::kOk) {
        close_guarded(from);
        return result;
    }
    records = 0;
    std::uint8_t record[kAddressRecordBytes];
    bool reading = detail::seek_to(from, kInfoHeaderBytes);
    while (reading && records < kMaxRecords) {
        std::uint16_t done = 0;
        if (platform::dos().read(from, record, kAddressRecordBytes, done) !=
                platform::dos_error::kNone ||
            done != kAddressRecordBytes) {
            break;
        }
        if (!whole_name(record, kNameBytes) || !whole_name(record + kNameBytes, kNameBytes)) {
            continue;
        }
        if (!write_exact(to, record, kAddressRecordBytes, true)) {
            close_guarded(from);
            return store_state().store_error;
        }
        ++records;
    }
    close_guarded(from);
    std::uint8_t count[4];
    core::put_u32(count, records);
    if (!detail::seek_to(to, 4)) {
        return fail_write(to);
    }
    if (!write_exact(to, count, 4, true)) {
        return store_state().store_error;
    }
    return close_guarded(to) ? store_code::kOk : store_code::kCloseFailed;
}

// Opens a list with `open` to see whether the store can read it; closes it
// again. The code of the opening.
template <typename Count, typename Open>
std::uint16_t try_open(Open open) {
    platform::FileHandle file = 0;
    Count count = 0;
    const std::uint16_t result = open(&file, &count);
    if (result == store_code::kOk) {
        close_guarded(file);
    }
    return result;
}

bool list_present(const char* folder, const char* name) {
    char path[kPathBytes];
    return build_store_path(path, sizeof path, kNoDrive, folder, "\\", name) &&
           detail::probe(path) == detail::Presence::File;
}

} // namespace

bool is_kept_list_name(const char* upper_name) {
    for (const char* base : {"DIRINFO.", "ADRINFO."}) {
        std::size_t i = 0;
        while (base[i] != '\0' && upper_name[i] == base[i]) {
            ++i;
        }
        if (base[i] != '\0') {
            continue;
        }
        const char* digits = upper_name + i;
        if (digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0' && digits[1] <= '9' &&
            digits[2] >= '0' && digits[2] <= '9' && digits[3] == '\0') {
            return true;
        }
    }
    return false;
}

std::uint16_t repair_folder_lists(const char* folder, RepairOutcome& outcome) {
    outcome = RepairOutcome{};
    if (folder == nullptr || !detail::path_exists(folder)) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    if (list_present(folder, "DIRINFO.SYS")) {
        const std::uint16_t opened =
            try_open<std::uint32_t>([folder](platform::FileHandle* f, std::uint32_t* n) {
                return open_info_file(folder, f, n);
            });
        if (unreadable(opened)) {
            const std::uint16_t kept = set_aside(folder, "DIRINFO", outcome.documents_kept_as);
            if (kept != store_code::kOk) {
                return kept;
            }
        } else if (opened != store_code::kOk) {
            return opened;
        }
    }
    if (list_present(folder, "ADRINFO.SYS")) {
        const std::uint16_t opened =
            try_open<std::uint16_t>([folder](platform::FileHandle* f, std::uint16_t* n) {
                return open_address_info(folder, f, n);
            });
        if (unreadable(opened)) {
            std::uint16_t result = set_aside(folder, "ADRINFO", outcome.addresses_kept_as);
            if (result == store_code::kOk) {
                result = rebuild_address_list(folder, outcome.addresses_kept_as,
                                              outcome.address_records);
            }
            if (result != store_code::kOk) {
                return result;
            }
        } else if (opened != store_code::kOk) {
            return opened;
        }
    }
    return sync_documents(folder, &outcome.unregistered, AddressFiles::Keep);
}

} // namespace docstore
