// `store sync FOLDER`, `store list FOLDER` and `store repair FOLDER`: the
// tool's own store operations on one folder, run on the terminal's DOS, and
// what they did in words.

#include "store_commands.h"

#include "common/ascii.h"
#include "core/dos_names.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/records.h"
#include "docstore/repair.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "dos_names.h"
#include "messages.h"
#include "storage/far_memory.h"
#include "store_access.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace app {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> store_folder(const std::string& folder, std::ostream& err) {
    const DosName checked = check_store_folder(folder);
    if (!checked.sjis) {
        err << "zorvelt: " << checked.error << "\n";
    }
    return checked.sjis;
}

std::string dos_date_time(std::uint16_t date, std::uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", 1980U + (date >> 9U),
                  (date >> 5U) & 0x0FU, date & 0x1FU, time >> 11U, (time >> 5U) & 0x3FU);
    return text;
}

// The documents of a folder, or the store's code.
struct Listing {
    std::uint16_t code = 0;
    std::uint16_t count = 0;
    docstore::DocumentEntry* entries = nullptr;
    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() { storage::release_far_block(&entries); }
};

void list_folder(const std::string& sjis_folder, Listing& listing) {
    listing.code =
        docstore::list_documents(sjis_folder.c_str(), "", &listing.count, &listing.entries, 1);
}

// The folder must be on the disk: the store would list a missing one as
// empty and make records nowhere.
bool folder_exists(terminal::Machine& machine, const std::string& sjis_folder,
                   const std::string& folder, std::ostream& err) {
    std::uint8_t attributes = 0;
    if (machine.dos().get_attributes(sjis_folder.c_str(), attributes) != 0 ||
        (attributes & platform::attribute::kDirectory) == 0) {
        err << fill(tr("zorvelt: there is no folder {} in the store\n"), {folder});
        return false;
    }
    return true;
}

// What a command on one store folder works on: the terminal booted on the
// store (it must outlive the store's calls) and the folder's Shift-JIS name.
struct OpenFolder {
    std::unique_ptr<terminal::Machine> machine;
    std::string sjis;
};

// Checks the folder's name, boots the terminal, sees that the folder is on
// the disk and starts the document store afresh. kStatusDone when `opened`
// is ready, else the status to end with; the reason went to `err`.
int open_store_folder(const fs::path& store, const std::string& folder,
                      std::optional<terminal::CardState> card, std::ostream& err,
                      OpenFolder& opened) {
    const std::optional<std::string> sjis = store_folder(folder, err);
    if (!sjis) {
        return kStatusUsage;
    }
    opened.machine = boot_store(store, err, card);
    if (!opened.machine) {
        return kStatusNoTerminal;
    }
    if (!folder_exists(*opened.machine, *sjis, folder, err)) {
        return kStatusNoTerminal;
    }
    opened.sjis = *sjis;
    docstore::reset_store_state();
    docstore::init_store();
    return kStatusDone;
}

// "1 document", "2 documents".
std::string documents(std::size_t n) {
    return fill(trn("{} document", "{} documents", n), {std::to_string(n)});
}

// The names in `a` that `b` lacks, in a's order.
std::vector<std::string> missing_from(const std::vector<std::string>& a,
                                      const std::vector<std::string>& b) {
    std::vector<std::string> out;
    for (const std::string& name : a) {
        if (std::find(b.begin(), b.end(), name) == b.end()) {
            out.push_back(name);
        }
    }
    return out;
}

// A host file of the folder that DOS does not show, and why.
struct LeftOut {
    std::string name; // the host name
    std::string why;
};

std::vector<LeftOut> left_out_files(const fs::path& host_folder) {
    std::vector<LeftOut> out;
    std::error_code ec;
    for (fs::directory_iterator it(host_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(kind) || name.starts_with(".")) {
            continue;
        }
        const std::optional<std::string> sjis = terminal::utf8_to_cp932(name);
        if (!sjis) {
            out.push_back({name, tr("not Shift-JIS: its name holds a character Shift-JIS lacks")});
        } else if (const DosName dos = check_dos_name(name); !dos.sjis) {
            out.push_back({name, fill(tr("not a DOS name: {}"), {dos.fault})});
        }
    }
    std::sort(out.begin(), out.end(),
              [](const LeftOut& a, const LeftOut& b) { return a.name < b.name; });
    return out;
}

// The plain files the DOS shows in a folder under a name it does not open
// them by (a card image may hold any bytes as a name): the synchronisation
// gives them no record. Each with the reason, in the order found.
std::vector<LeftOut> unusable_dos_names(const std::string& sjis_folder) {
    std::vector<LeftOut> out;
    namespace attr = platform::attribute;
    constexpr std::uint8_t kNotPlain =
        attr::kDirectory | attr::kHidden | attr::kSystem | attr::kVolume;
    const std::string pattern = sjis_folder + "\\*.*";
    platform::FindData entry{};
    std::uint16_t found = platform::dos().find_first(pattern.c_str(), attr::kNormal, entry);
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        const std::string name(entry.name, strnlen(entry.name, sizeof entry.name));
        const core::NameFault fault = core::dos_name_fault(name.c_str());
        if ((entry.attributes & kNotPlain) == 0 && fault != core::NameFault::kUsable) {
            out.push_back({sjis_to_utf8(name),
                           fill(tr("not a usable DOS name: {}"), {core::name_fault_text(fault)})});
        }
    }
    return out;
}

// What a synchronisation changed in the folder's records: the count, then
// each record made and dropped.
void report_changes(const std::string& folder, const std::vector<std::string>& before,
                    const std::vector<std::string>& after, std::ostream& out) {
    const std::vector<std::string> added = missing_from(after, before);
    const std::vector<std::string> dropped = missing_from(before, after);
    out << fill(tr("{}: {} registered ({} new, {} dropped)\n"),
                {folder, documents(after.size()), std::to_string(added.size()),
                 std::to_string(dropped.size())});
    for (const std::string& name : added) {
        out << fill(tr("registered {}\n"), {sjis_to_utf8(name)});
    }
    for (const std::string& name : dropped) {
        out << fill(tr("dropped the record of {}: its file is gone\n"), {sjis_to_utf8(name)});
    }
}

// What to do about a list the store cannot read, when `code` says so.
void point_at_repair(std::uint16_t code, const std::string& folder, std::ostream& err) {
    if (code == docstore::store_code::kMissing || code == docstore::store_code::kReadFailed) {
        err << fill(tr("zorvelt: if a list of {} is damaged, \"zorvelt store repair {}\" keeps it "
                       "under a name of its own and rebuilds it from the folder's files\n"),
                    {folder, folder});
    }
}

// The files of a folder the synchronisation gives records, as the DOS
// shows them.
std::vector<std::string> document_files(const std::string& sjis_folder) {
    std::vector<std::string> names;
    const std::string pattern = sjis_folder + "\\*.*";
    platform::FindData entry{};
    std::uint16_t found =
        platform::dos().find_first(pattern.c_str(), platform::attribute::kNormal, entry);
    for (; found == platform::dos_error::kNone; found = platform::dos().find_next(entry)) {
        if (docstore::gets_record(entry, docstore::SyncMode::Documents)) {
            names.emplace_back(entry.name, strnlen(entry.name, docstore::kNameBytes - 1));
        }
    }
    return names;
}

// The names in `files` no record holds, matched as the synchronisation
// matches them (case-blind).
std::vector<std::string> unlisted_files(const std::vector<std::string>& files,
                                        const std::vector<std::string>& records) {
    std::vector<std::string> out;
    for (const std::string& file : files) {
        if (std::none_of(records.begin(), records.end(), [&](const std::string& record) {
                return docstore::names_equal_case_blind(file.c_str(), record.c_str());
            })) {
            out.push_back(file);
        }
    }
    return out;
}

} // namespace

int sync_store_folder(const fs::path& store, const std::string& folder,
                      std::optional<terminal::CardState> card, std::ostream& out,
                      std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, card, err, opened);
        status != kStatusDone) {
        return status;
    }
    const std::string& sjis = opened.sjis;
    const std::vector<std::string> before = record_names(opened.machine->dos(), sjis);
    if (const std::uint16_t code = docstore::sync_documents(sjis.c_str()); code != 0) {
        // The store reads its records for writing: on a write-protected
        // card (a damaged image is one) that is the reason, not the read.
        const bool protected_card =
            !sjis.empty() && (sjis[0] == 'A' || sjis[0] == 'a') &&
            opened.machine->dos().card_state() == terminal::CardState::WriteProtected;
        err << fill(tr("zorvelt: cannot synchronise {}: {}\n"),
                    {folder, protected_card
                                 ? std::string(tr("the card is write-protected, so its records "
                                                  "cannot be written"))
                                 : store_code_text(code)});
        if (!protected_card) {
            point_at_repair(code, folder, err);
        }
        return kStatusNoTerminal;
    }
    const std::vector<std::string> after = record_names(opened.machine->dos(), sjis);
    report_changes(folder, before, after, out);
    const fs::path host = opened.machine->dos().host_path(sjis);
    for (const LeftOut& file : left_out_files(host)) {
        out << fill(tr("left out {}: {}\n"), {file.name, file.why});
    }
    for (const LeftOut& file : unusable_dos_names(sjis)) {
        out << fill(tr("left out {}: {}\n"), {file.name, file.why});
    }
    // The list holds at most kMaxRecords documents; the files past it stay
    // on the drive unlisted, which a caller must hear of.
    const std::vector<std::string> unlisted = unlisted_files(document_files(sjis), after);
    for (const std::string& name : unlisted) {
        out << fill(tr("left out {}: the folder's list is full ({} documents)\n"),
                    {sjis_to_utf8(name), std::to_string(docstore::kMaxRecords)});
    }
    if (!unlisted.empty()) {
        err << fill(
            trn("zorvelt: {} file in {} not registered: a folder holds at most {} "
                "documents\n",
                "zorvelt: {} files in {} not registered: a folder holds at most {} "
                "documents\n",
                unlisted.size()),
            {std::to_string(unlisted.size()), folder, std::to_string(docstore::kMaxRecords)});
        return kStatusFailed;
    }
    return kStatusDone;
}

int list_store_folder(const fs::path& store, const std::string& folder,
                      std::optional<terminal::CardState> card, std::ostream& out,
                      std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, card, err, opened);
        status != kStatusDone) {
        return status;
    }
    const std::string& sjis = opened.sjis;
    Listing listing;
    list_folder(sjis, listing);
    if (listing.code != 0) {
        err << fill(tr("zorvelt: cannot list {}: {}\n"), {folder, store_code_text(listing.code)});
        point_at_repair(listing.code, folder, err);
        return kStatusNoTerminal;
    }
    // The store lists a list it cannot read as empty; the user hears why.
    platform::FileHandle file = 0;
    std::uint32_t records = 0;
    const std::uint16_t readable =
        docstore::open_info_file(sjis.c_str(), &file, &records, docstore::InfoAccess::Read);
    if (readable == docstore::store_code::kOk) {
        docstore::close_guarded(file);
    }
    out << folder << ": " << documents(listing.count) << "\n";
    if (readable == docstore::store_code::kMissing ||
        readable == docstore::store_code::kReadFailed) {
        err << fill(tr("zorvelt: the document list of {} cannot be read: {}\n"),
                    {folder, store_code_text(readable)});
        point_at_repair(readable, folder, err);
        return kStatusFailed;
    }
    for (std::uint16_t i = 0; i < listing.count; ++i) {
        const docstore::DocumentEntry& e = listing.entries[i];
        // Shift-JIS bytes are screen columns: a double-byte character is two.
        const std::string name = field_text(e.record.name, sizeof e.record.name);
        char tail[48];
        std::snprintf(tail, sizeof tail, " %8lu  %s  ", static_cast<unsigned long>(e.size),
                      dos_date_time(e.date, e.time).c_str());
        out << sjis_to_utf8(name) << std::string(name.size() < 12 ? 12 - name.size() : 0, ' ')
            << tail << sjis_to_utf8(field_text(e.record.title, sizeof e.record.title))
            << (e.record.hidden == 1 ? tr("  (hidden)") : "") << "\n";
    }
    return kStatusDone;
}

int repair_store_folder(const fs::path& store, const std::string& folder,
                        std::optional<terminal::CardState> card, std::ostream& out,
                        std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, card, err, opened);
        status != kStatusDone) {
        return status;
    }
    const std::string& sjis = opened.sjis;
    const std::vector<std::string> before = record_names(opened.machine->dos(), sjis);
    docstore::RepairOutcome outcome;
    const std::uint16_t code = docstore::repair_folder_lists(sjis.c_str(), outcome);
    const bool repaired =
        outcome.documents_kept_as[0] != '\0' || outcome.addresses_kept_as[0] != '\0';
    if (outcome.documents_kept_as[0] != '\0') {
        out << fill(tr("{}: the document list could not be read; kept it as {} and rebuilt the "
                       "list from the folder's files\n"),
                    {folder, outcome.documents_kept_as});
    }
    if (outcome.addresses_kept_as[0] != '\0') {
        out << fill(trn("{1}: the address list could not be read; kept it as {2} and took over "
                        "{3} record whose names were whole; no address file is deleted while {2} "
                        "is in the folder\n",
                        "{1}: the address list could not be read; kept it as {2} and took over "
                        "{3} records whose names were whole; no address file is deleted while {2} "
                        "is in the folder\n",
                        outcome.address_records),
                    {folder, outcome.addresses_kept_as, std::to_string(outcome.address_records)});
    }
    if (code != 0) {
        err << fill(tr("zorvelt: cannot repair {}: {}\n"), {folder, store_code_text(code)});
        return kStatusNoTerminal;
    }
    if (!repaired) {
        // Sound lists: only the synchronisation ran, and says what it did.
        out << fill(tr("{}: its lists can be read; nothing to repair\n"), {folder});
        report_changes(folder, before, record_names(opened.machine->dos(), sjis), out);
    } else {
        // A rebuilt list: every record in it is new.
        Listing listing;
        list_folder(sjis, listing);
        out << fill(tr("{}: {} registered\n"), {folder, documents(listing.count)});
        for (std::uint16_t i = 0; i < listing.count; ++i) {
            const docstore::DocumentRecord& record = listing.entries[i].record;
            out << fill(tr("registered {}: {}\n"),
                        {sjis_to_utf8(field_text(record.name, sizeof record.name)),
                         sjis_to_utf8(field_text(record.title, sizeof record.title))});
        }
    }
    if (outcome.unregistered != 0) {
        err << fill(
            trn("zorvelt: {} file in {} not registered: a folder holds at most {} "
                "documents\n",
                "zorvelt: {} files in {} not registered: a folder holds at most {} "
                "documents\n",
                outcome.unregistered),
            {std::to_string(outcome.unregistered), folder, std::to_string(docstore::kMaxRecords)});
        return kStatusFailed;
    }
    return kStatusDone;
}

} // namespace app
