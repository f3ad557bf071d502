#pragma once
// Growing the working lists of a synchronisation by one found name.

#include "docstore/sync.h"

namespace docstore {

// Appends `name` to the lists, marked 0; false when DOS has no memory.
bool add_sync_name(SyncLists& lists, const char* name);

} // namespace docstore
