#pragma once
// Mending a folder whose lists cannot be read at all: a document list or an
// address list with a wrong magic, or one the store cannot read. The
// damaged file is kept under a name the store reserves (DIRINFO.001,
// ADRINFO.001, the next free number), so the user still has it; the
// document list is rebuilt from the folder's files with their embedded
// titles, and the address list from those of its records whose two names
// are whole DOS names. The repair deletes no file, and while a kept address
// list is in the folder no synchronisation deletes an address file either:
// the user may still need it to restore a link.

#include "docstore/store.h"

#include <cstdint>

namespace docstore {

struct RepairOutcome {
    char documents_kept_as[kNameBytes] = {}; // the damaged DIRINFO.SYS's new name; empty: none
    char addresses_kept_as[kNameBytes] = {}; // the damaged ADRINFO.SYS's new name; empty: none
    std::uint16_t address_records = 0;       // records taken over from the damaged address list
    std::uint16_t unregistered = 0;          // files the rebuilt list had no room for
};

// Repairs the lists of X:\DATA\name that cannot be read, then brings the
// folder's lists in step with its files (deleting nothing). 0, or the code
// of what failed: a list the store can read is left to the synchronisation,
// and one it refuses for another reason (13: more than 500 records) is left
// as it is.
std::uint16_t repair_folder_lists(const char* folder, RepairOutcome& outcome);

// True for the names repair_folder_lists keeps damaged lists under.
bool is_kept_list_name(const char* upper_name);

} // namespace docstore
