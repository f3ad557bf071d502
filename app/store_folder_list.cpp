// `store list` without a folder: the store's folders, the main unit's then
// the card's, each in the order the destination dialog shows them.

#include "docstore/listing.h"
#include "docstore/store.h"
#include "dos_names.h"
#include "messages.h"
#include "storage/far_memory.h"
#include "store_commands.h"

#include <cstring>
#include <optional>
#include <vector>

namespace app {

namespace fs = std::filesystem;

namespace {

// The folder names of one drive as the store lists them, in display order.
std::vector<std::string> drive_folders(std::uint8_t drive) {
    std::vector<std::string> out;
    std::uint16_t count = 0;
    docstore::FolderRecord* names = nullptr;
    if (docstore::list_folders(drive, &count, &names) != 0 || names == nullptr) {
        return out;
    }
    std::vector<std::uint16_t> indexes(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        indexes[i] = i;
    }
    docstore::FolderOrder order{count, indexes.data(), names};
    docstore::order_folders(&order, drive == docstore::kCard ? 1 : 4);
    for (const std::uint16_t i : indexes) {
        out.emplace_back(names[i].name, strnlen(names[i].name, sizeof names[i].name));
    }
    storage::release_far_block(&names);
    return out;
}

} // namespace

int list_store_folders(const fs::path& store, std::optional<terminal::CardState> card_state,
                       std::ostream& out, std::ostream& err) {
    terminal::MachineOptions options;
    options.store = store;
    options.card = card_state;
    std::string error;
    const std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    docstore::reset_store_state();
    docstore::init_store();
    // The card's folders only while the card can be read, as a job sees them.
    std::uint8_t attributes = 0;
    const bool card = machine->dos().card_state() == terminal::CardState::Ok &&
                      machine->dos().get_attributes("A:\\DATA", attributes) == 0 &&
                      (attributes & platform::attribute::kDirectory) != 0;
    for (const std::uint8_t drive : {docstore::kMainUnit, docstore::kCard}) {
        if (drive == docstore::kCard && !card) {
            continue;
        }
        const char* top = drive == docstore::kMainUnit ? "D:\\DATA" : "A:\\DATA";
        const std::vector<std::string> folders = drive_folders(drive);
        out << top << ": "
            << fill(trn("{} folder", "{} folders", folders.size()),
                    {std::to_string(folders.size())})
            << "\n";
        for (const std::string& name : folders) {
            out << top << "\\" << sjis_to_utf8(name) << "\n";
        }
    }
    docstore::reset_store_state();
    return kStatusDone;
}

} // namespace app
