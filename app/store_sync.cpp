#include "store_sync.h"

#include "docstore/listing.h"
#include "docstore/records.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "storage/far_memory.h"

#include <cstring>
#include <string>
#include <vector>

namespace app {

std::size_t sync_whole_store(bool with_card) {
    // The synchronisation needs no setting of the store (init_store reads
    // only whether hidden documents are listed).
    docstore::reset_store_state();
    std::size_t done = 0;
    for (const std::uint8_t drive : {docstore::kMainUnit, docstore::kCard}) {
        if (drive == docstore::kCard && !with_card) {
            continue;
        }
        const char* top = drive == docstore::kMainUnit ? "D:\\DATA" : "A:\\DATA";
        // The folder list first: taken as it is when a synchronisation would
        // leave it so, else synchronised and listed by the store.
        std::uint16_t count = 0;
        docstore::FolderRecord* names = nullptr;
        if (!docstore::folders_in_step(drive, &count, &names) &&
            docstore::list_folders(drive, &count, &names) != 0) {
            continue;
        }
        std::vector<std::string> folders;
        for (std::uint16_t i = 0; i < count; ++i) {
            folders.emplace_back(names[i].name, strnlen(names[i].name, sizeof names[i].name));
        }
        storage::release_far_block(&names);
        for (const std::string& name : folders) {
            const std::string folder = std::string(top) + "\\" + name;
            // Before a run nothing is deleted: the user did not ask for it.
            constexpr docstore::AddressFiles kKeep = docstore::AddressFiles::Keep;
            if (docstore::documents_in_step(folder.c_str(), kKeep) ||
                docstore::sync_documents(folder.c_str(), nullptr, kKeep) == 0) {
                ++done;
            }
        }
    }
    // The tool starts from its own store state.
    docstore::reset_store_state();
    return done;
}

} // namespace app
