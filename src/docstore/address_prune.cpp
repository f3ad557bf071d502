/*
 * Cuts a folder's address list down to the records whose document is still in the folder's
 * document list, then deletes the .ADR files that no remaining record names. prune_address_info
 * runs the steps in order: read the document names, open the address list, collect the records to
 * keep in memory, write them back over the old list, and only then look at files. The collected
 * records serve twice, as the new content of the list and as the test for which files are still in
 * use. Where there is doubt about the links, the files stay.
 */
#include "core/sjis_text.h"
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/private/record_reader.h"
#include "docstore/records.h"
#include "docstore/repair.h"
#include "docstore/store.h"
#include "docstore/sync.h"

namespace docstore {

namespace {

// The names of the open DIRINFO.SYS's records, into a block of n × 13.
std::uint16_t read_document_names(platform::FileHandle file, char** names, std::uint16_t& n) {
    std::uint8_t bytes[4];
    // The count stands in bytes 4 to 7, after the four-byte magic. Reading it leaves the file at
    // byte 8, where the first record begins.
    if (!detail::seek_to(file, 4)) {
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    if (!read_exact(file, bytes, 4, false)) {
        return store_code::kReadFailed;
    }
    n = static_cast<std::uint16_t>(core::get_u32(bytes));
    *names = static_cast<char*>(detail::allocate_block(std::uint32_t{n} * kNameBytes));
    if (*names == nullptr) {
        return store_code::kNoMemory;
    }
    detail::RecordReader reader;
    detail::start_reader(reader, file, kDocumentRecordBytes, n);
    for (std::uint16_t i = 0; i < n; ++i) {
        char* name = *names + std::size_t{i} * kNameBytes;
        // Asks for just the 13 name bytes of each record, although the reader steps by whole
        // document records.
        const std::uint8_t* record = detail::record_bytes(reader, i, kNameBytes);
        if (record == nullptr) {
            // The block stays in *names on this path, so the caller has to release it after a
            // failure too.
            return store_code::kReadFailed;
        }
        detail::copy_bytes(name, record, kNameBytes);
        // A stored name without a terminator is cut to 12 characters, so the comparisons in
        // listed() stay inside its 13-byte slot.
        name[kNameBytes - 1] = '\0';
    }
    return store_code::kOk;
}

// Compares exactly, unlike referenced(), which ignores case. With no documents the answer is false
// for any name, so the address list is emptied.
bool listed(const char* names, std::uint16_t n, const char* name) {
    for (std::uint16_t i = 0; i < n; ++i) {
        if (names_equal_exact(names + std::size_t{i} * kNameBytes, name)) {
            return true;
        }
    }
    return false;
}

// Reads the address records, keeping those of listed documents.
std::uint16_t keep_listed(platform::FileHandle address, std::uint16_t m, const char* names,
                          std::uint16_t n, detail::GrowList& kept) {
    detail::RecordReader reader;
    detail::start_reader(reader, address, kAddressRecordBytes, m);
    for (std::uint16_t j = 0; j < m; ++j) {
        const std::uint8_t* bytes = detail::record_bytes(reader, j, kAddressRecordBytes);
        if (bytes == nullptr) {
            // On failure this function closes the address list itself; on success it leaves it
            // open for write_kept.
            close_guarded(address);
            return store_state().store_error;
        }
        const AddressRecord record = decode_address_record(bytes);
        if (!listed(names, n, record.document)) {
            continue;
        }
        if (!detail::grow_list(kept, kAddressRecordBytes)) {
            close_guarded(address);
            return store_code::kNoMemory;
        }
        // grow_list has already counted the new slot in kept.bytes, so the slot starts one record
        // before the end: the third kept record goes to offset 2 × kAddressRecordBytes. The record
        // is encoded afresh rather than copied, which is why addresses_kept in in_step.cpp
        // compares re-encoded bytes with the file's.
        encode_address_record(record, static_cast<std::uint8_t*>(kept.block) + kept.bytes -
                                          kAddressRecordBytes);
    }
    return store_code::kOk;
}

std::uint16_t write_kept(platform::FileHandle address, const detail::GrowList& kept,
                         std::uint16_t count) {
    std::uint8_t bytes[4];
    core::put_u32(bytes, count);
    // The list is rewritten in place. That is possible because the records were read into memory
    // first and no more are kept than were read; after the count the file stands at the first
    // record, so no second seek is needed.
    if (!detail::seek_to(address, 4)) {
        return fail_write(address);
    }
    if (!write_exact(address, bytes, 4, true)) {
        return store_state().store_error;
    }
    for (std::uint16_t j = 0; j < count; ++j) {
        if (!write_exact(address,
                         static_cast<const std::uint8_t*>(kept.block) +
                             std::size_t{j} * kAddressRecordBytes,
                         kAddressRecordBytes, true)) {
            return store_state().store_error;
        }
    }
    // Cuts off what is left of the old list. If 3 of 5 records are kept, the bytes of the last two
    // would otherwise remain behind the counted ones, and the length would no longer match the
    // count.
    if (platform::dos().set_length(address,
                                   kInfoHeaderBytes + std::uint32_t{count} * kAddressRecordBytes) !=
        platform::dos_error::kNone) {
        return fail_write(address);
    }
    return close_guarded(address) ? store_code::kOk : store_code::kCloseFailed;
}

bool referenced(const detail::GrowList& kept, std::uint16_t count, const char* name) {
    for (std::uint16_t j = 0; j < count; ++j) {
        // The address file's name follows the 13-byte document name in the record.
        const auto* record = static_cast<const char*>(kept.block) +
                             std::size_t{j} * kAddressRecordBytes + kNameBytes;
        if (names_equal_case_blind(record, name)) {
            return true;
        }
    }
    return false;
}

// Deletes the .ADR files no kept record names. They are collected first,
// so the search never runs over a folder it is changing.
std::uint16_t delete_unreferenced(const char* folder, const detail::GrowList& kept,
                                  std::uint16_t count) {
    char pattern[kPathBytes];
    // A folder path too long for the pattern counts as success with nothing deleted.
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\*.ADR")) {
        return store_code::kOk;
    }
    detail::GrowList doomed;
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern, platform::attribute::kNormal, entry);
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        // With no records kept, referenced() is false throughout, and each named .ADR file found
        // is collected.
        if (name[0] == '\0' || referenced(kept, count, name)) {
            continue;
        }
        if (!detail::grow_list(doomed, kNameBytes)) {
            // Running out of memory drops the names collected so far, so no file is deleted from a
            // partial list.
            detail::release_list(doomed);
            return store_code::kNoMemory;
        }
        detail::copy_bytes(static_cast<char*>(doomed.block) + doomed.bytes - kNameBytes, name,
                           kNameBytes);
    }
    if (!detail::search_ended(found)) {
        // Nothing is deleted on the strength of a search that broke off.
        detail::release_list(doomed);
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    for (std::uint32_t at = 0; at < doomed.bytes; at += kNameBytes) {
        char path[kPathBytes];
        if (build_store_path(path, sizeof path, kNoDrive, folder, "\\",
                             static_cast<const char*>(doomed.block) + at)) {
            // The result of the removal is not looked at: a file that cannot be deleted stays, and
            // the loop goes on with the next name.
            platform::dos().remove(path);
        }
    }
    detail::release_list(doomed);
    return store_code::kOk;
}

// Whether the folder holds an address list a repair kept (ADRINFO.001,
// ...): the links it held may name address files the new list has lost.
// 9 when the search broke off.
std::uint16_t find_kept_address_list(const char* folder, bool& present) {
    // Starts as true so that a path that cannot be built stops the deletion. It turns false only
    // once the search has begun.
    present = true;
    char pattern[kPathBytes];
    if (!build_store_path(pattern, sizeof pattern, kNoDrive, folder, "\\ADRINFO.*")) {
        return store_code::kOk;
    }
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern, platform::attribute::kNormal, entry);
    present = false;
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        char name[kNameBytes];
        core::copy_text(name, sizeof name, entry.name, sizeof entry.name);
        core::upper_case(name);
        // The pattern matches ADRINFO.SYS as well, so each hit is tested by name, and one kept
        // list is enough.
        present = present || is_kept_list_name(name);
    }
    if (!detail::search_ended(found)) {
        present = true;
        set_store_error(store_code::kReadFailed);
        return store_code::kReadFailed;
    }
    return store_code::kOk;
}

} // namespace

std::uint16_t prune_address_info(const char* folder, platform::FileHandle file,
                                 AddressFiles address_files) {
    char* names = nullptr;
    std::uint16_t n = 0;
    std::uint16_t result = read_document_names(file, &names, n);
    if (result != store_code::kOk) {
        // Needed on failure as well, since the block may have been allocated before a record
        // failed to read.
        detail::release_block(&names);
        return result;
    }
    platform::FileHandle address = 0;
    std::uint16_t m = 0;
    result = open_address_info(folder, &address, &m);
    if (result != store_code::kOk) {
        detail::release_block(&names);
        return result;
    }
    detail::GrowList kept;
    result = keep_listed(address, m, names, n, kept);
    detail::release_block(&names);
    if (result == store_code::kOk) {
        // The list grows by whole records, so the division is exact, and the count cannot exceed
        // m.
        const auto count = static_cast<std::uint16_t>(kept.bytes / kAddressRecordBytes);
        result = write_kept(address, kept, count);
        // After a repair the list may have lost links, and a file that looks unused could still
        // belong to a document.
        const bool may_delete = address_files == AddressFiles::Prune && store_state().repaired == 0;
        // A failed close still allows the deletion, because write_kept has by then written the
        // records and set the length.
        if (may_delete && (result == store_code::kOk || result == store_code::kCloseFailed)) {
            bool kept_list = true;
            std::uint16_t deleted = find_kept_address_list(folder, kept_list);
            if (deleted == store_code::kOk && !kept_list) {
                deleted = delete_unreferenced(folder, kept, count);
            }
            // An earlier close failure is kept as the result and not overwritten by the outcome of
            // the deletion.
            if (result == store_code::kOk) {
                result = deleted;
            }
        }
    }
    detail::release_list(kept);
    return result;
}

} // namespace docstore
