/*
 * Gives commands their way into the store: it boots the terminal on the store's path, reads
 * document names straight from a folder's DIRINFO.SYS, and words the store's result codes for the
 * user. Booting and recovery are one step here, so a caller that gets a machine gets it after
 * recovery has run. Names are read through the DOS layer and decoded record by record, without
 * calling the store's own listing.
 */
#include "store_access.h"

#include "docstore/records.h"
#include "docstore/store.h"
#include "dos_files.h"
#include "messages.h"
#include "recovery.h"

namespace app {

namespace fs = std::filesystem;

std::unique_ptr<terminal::Machine> boot_store(const fs::path& store, std::ostream& err,
                                              std::optional<terminal::CardState> card) {
    terminal::MachineOptions options;
    options.store = store;
    options.card = card;
    options.report = &err; // damage found on a drive's image
    std::string error;
    std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        // The reason goes to `err` here, so a caller that gets null has no error text left to
        // print.
        err << "zorvelt: " << error << "\n";
    } else {
        recover_store(*machine, err);
    }
    return machine;
}

// A text field of `size` bytes that may fill it without a NUL.
std::string field_text(const char* text, std::size_t size) {
    std::size_t n = 0;
    // The bound is tested before the byte, because a text that fills its field has no NUL and the
    // next byte belongs to something else.
    while (n < size && text[n] != '\0') {
        ++n;
    }
    return std::string(text, n);
}

std::vector<std::string> record_names(platform::Dos& dos, const std::string& sjis_folder) {
    std::vector<std::string> names;
    const std::optional<std::string> bytes = read_dos_file(dos, sjis_folder + "\\DIRINFO.SYS");
    // A file that cannot be read or is shorter than its header gives an empty list, the same
    // answer as a folder without records; the header is decoded only once its bytes are there.
    if (!bytes || bytes->size() < docstore::kInfoHeaderBytes) {
        return names;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    const docstore::InfoHeader header = docstore::decode_info_header(data);
    for (std::uint32_t i = 0; i < header.count; ++i) {
        const std::size_t at = docstore::kInfoHeaderBytes + i * docstore::kDocumentRecordBytes;
        // The count comes from the file itself, so each record is checked against the bytes really
        // read. If the header says 10 and only 7 whole records follow, the 7 names are returned.
        if (at + docstore::kDocumentRecordBytes > bytes->size()) {
            break;
        }
        const docstore::DocumentRecord record = docstore::decode_document_record(data + at);
        // The name keeps the bytes of the record; nothing is converted to UTF-8 here.
        names.push_back(field_text(record.name, sizeof record.name));
    }
    return names;
}

std::string store_code_text(std::uint16_t code) {
    namespace c = docstore::store_code;
    switch (code) {
    case c::kOk:
        return tr("done");
    case c::kNoMemory:
        return tr("not enough memory for the working list");
    case c::kMissing:
        return tr("the folder or a file is missing, or an information file is damaged");
    case c::kNoSpace:
        return tr("not enough free space on the drive");
    case c::kExists:
        return tr("the document exists already");
    case c::kReadFailed:
        return tr("a read failed");
    case c::kWriteFailed:
        return tr("a write failed");
    case c::kNoDataFolder:
        return tr("the drive has no DATA folder");
    case c::kTooManyRecords:
        return tr("the folder would hold more than 500 documents");
    case c::kReservedName:
        return tr("the name is one of the store's own");
    case c::kCloseFailed:
        return tr("a file could not be closed");
    // A code without a wording of its own is shown by its number, so it still reaches the user.
    default:
        return fill(tr("store error {}"), {std::to_string(code)});
    }
}

} // namespace app
