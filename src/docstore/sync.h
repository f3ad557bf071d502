#pragma once
// Bringing the information files back in line with the disk: records of
// names that still exist are kept, new names get records at the end, and
// records of vanished names are removed (the last record takes the place
// of a removed one). Lists of more than 500 records are cut to 500.

#include "docstore/records.h"
#include "platform/dos.h"

#include <cstdint>

namespace docstore {

// Folder mode works on DATAINFO.SYS (13-byte records, subfolders); document
// mode on DIRINFO.SYS (75-byte records, plain files).
enum class SyncMode : std::uint8_t { Folders, Documents };

// The working lists of one synchronisation, single DOS blocks released by
// release_sync_lists: `names` holds `count` 13-byte names (the records' in
// record order, then the names found on disk without a record); `marks`
// one byte per name, 1 = no such name on disk.
// New names are bounded by what a list can hold, not by the files on the
// disk: past 500 new names a scan only counts them in `beyond`, since no
// list could take them.
struct SyncLists {
    std::uint8_t* marks = nullptr;
    char* names = nullptr;
    std::uint16_t count = 0;
    std::uint16_t capacity = 0; // names the blocks hold
    std::uint32_t beyond = 0;   // new names found past the bound, not kept
};

// Lists for `records` records, marks set to 1; false when DOS has no memory.
bool allocate_sync_lists(SyncLists& lists, std::uint16_t records);
void release_sync_lists(SyncLists& lists);

// Synchronises the folder list of a drive (0 main unit, else card).
std::uint16_t sync_folders(std::uint8_t drive);
// Whether a synchronisation may delete the .ADR files no address record
// names, or leaves every file of the folder where it is.
enum class AddressFiles : std::uint8_t { Prune, Keep };

// Synchronises X:\DATA\name\DIRINFO.SYS and prunes its ADRINFO.SYS.
// `unregistered` (may be null) receives how many files of the folder got
// no record because the list holds 500 (0 on a failure before the append).
// No file is deleted when either list had to be mended on the way: what
// the address list no longer names may be what its damage lost.
std::uint16_t sync_documents(const char* folder, std::uint16_t* unregistered = nullptr,
                             AddressFiles address_files = AddressFiles::Prune);

// Whether a synchronisation gives an entry its search found a record: in
// folder mode a subfolder, in document mode a plain file; either under a
// name the DOS opens it by and none of the store's own.
bool gets_record(const platform::FindData& entry, SyncMode mode);

// Whether a synchronisation would find nothing to do: true when it would
// succeed and leave every byte as it is. They only read (opening the lists
// for writing, as the synchronisation does, so that a list or medium that
// refuses writes answers false); any doubt answers false.
// folders_in_step: sync_folders(drive) and the drive's DATAINFO.SYS; when
// in step and asked to, it gives out the folder names as list_folders does
// (a DOS block the caller releases; 0 and null when there are none).
// documents_in_step: sync_documents(folder, …, address_files) and the
// folder's DIRINFO.SYS, ADRINFO.SYS and (with Prune) its .ADR files.
bool folders_in_step(std::uint8_t drive, std::uint16_t* count = nullptr,
                     FolderRecord** names = nullptr);
bool documents_in_step(const char* folder, AddressFiles address_files = AddressFiles::Prune);

// Reads the names of the file's `lists.count` records, then marks the names
// found in `folder` and adds those without a record.
std::uint16_t scan_folder(platform::FileHandle file, SyncLists& lists, const char* folder,
                          SyncMode mode);
// Appends records for names old_count..new_count-1, writes the new count,
// then removes the records still marked.
std::uint16_t append_records(platform::FileHandle file, std::uint16_t old_count,
                             std::uint16_t new_count, const SyncLists& lists, const char* folder,
                             SyncMode mode);
// Removes the records named in `names` (k names of 13 bytes); 3 when some
// were not found.
std::uint16_t remove_records(platform::FileHandle file, std::uint32_t count, std::uint16_t k,
                             const char* names, SyncMode mode);
// Keeps only the ADRINFO.SYS records of documents listed in the open
// DIRINFO.SYS and, with Prune, no list mended since the store's `repaired`
// flag was cleared and no damaged address list kept by a repair in the
// folder, deletes every .ADR file no kept record names.
std::uint16_t prune_address_info(const char* folder, platform::FileHandle file,
                                 AddressFiles address_files = AddressFiles::Prune);

} // namespace docstore
