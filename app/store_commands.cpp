#include "store_commands.h"

#include "common/ascii.h"
#include "common/host_file.h"
#include "core/dos_names.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/records.h"
#include "docstore/repair.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "dos_files.h"
#include "dos_names.h"
#include "fat/boot.h"
#include "fat/volume.h"
#include "machine/store_layout.h"
#include "messages.h"
#include "recovery.h"
#include "resources/help.h"
#include "storage/far_memory.h"
#include "text/cp932.h"
#include "tool_table_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace app {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<terminal::Machine> boot(const fs::path& store, std::ostream& err) {
    terminal::MachineOptions options;
    options.store = store;
    options.report = &err; // damage found on a drive's image
    std::string error;
    std::unique_ptr<terminal::Machine> machine = terminal::Machine::open(options, error);
    if (!machine) {
        err << "zorvelt: " << error << "\n";
    } else {
        recover_store(*machine, err);
    }
    return machine;
}

std::optional<std::string> store_folder(const std::string& folder, std::ostream& err) {
    const DosName checked = check_store_folder(folder);
    if (!checked.sjis) {
        err << "zorvelt: " << checked.error << "\n";
    }
    return checked.sjis;
}

// A text field of `size` bytes that may fill it without a NUL.
std::string field_text(const char* text, std::size_t size) {
    std::size_t n = 0;
    while (n < size && text[n] != '\0') {
        ++n;
    }
    return std::string(text, n);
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
int open_store_folder(const fs::path& store, const std::string& folder, std::ostream& err,
                      OpenFolder& opened) {
    const std::optional<std::string> sjis = store_folder(folder, err);
    if (!sjis) {
        return kStatusUsage;
    }
    opened.machine = boot(store, err);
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

// What to do about a list the store cannot read, when `code` says so.
void point_at_repair(std::uint16_t code, const std::string& folder, std::ostream& err) {
    if (code == docstore::store_code::kMissing || code == docstore::store_code::kReadFailed) {
        err << fill(tr("zorvelt: if a list of {} is damaged, \"zorvelt store repair {}\" keeps it "
                       "under a name of its own and rebuilds it from the folder's files\n"),
                    {folder, folder});
    }
}

} // namespace

namespace {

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

// The folder names of a drive's DATAINFO.SYS as they are, in record order
// (a list the store found in step: its header and records exact).
std::vector<std::string> listed_folders(const char* top) {
    std::vector<std::string> names;
    const std::optional<std::string> bytes =
        read_dos_file(platform::dos(), std::string(top) + "\\DATAINFO.SYS");
    for (std::size_t at = docstore::kInfoHeaderBytes;
         bytes && at + docstore::kFolderRecordBytes <= bytes->size();
         at += docstore::kFolderRecordBytes) {
        const char* name = bytes->data() + at;
        names.emplace_back(name, strnlen(name, docstore::kNameBytes - 1));
    }
    return names;
}

} // namespace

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
        // The folder list first: read as it is when a synchronisation would
        // leave it so, else synchronised and listed by the store.
        std::vector<std::string> folders;
        if (docstore::folders_in_step(drive)) {
            folders = listed_folders(top);
        } else {
            std::uint16_t count = 0;
            docstore::FolderRecord* names = nullptr;
            if (docstore::list_folders(drive, &count, &names) != 0 || names == nullptr) {
                continue;
            }
            for (std::uint16_t i = 0; i < count; ++i) {
                folders.emplace_back(names[i].name, strnlen(names[i].name, sizeof names[i].name));
            }
            storage::release_far_block(&names);
        }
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

std::vector<std::string> record_names(platform::Dos& dos, const std::string& sjis_folder) {
    std::vector<std::string> names;
    const std::optional<std::string> bytes = read_dos_file(dos, sjis_folder + "\\DIRINFO.SYS");
    if (!bytes || bytes->size() < docstore::kInfoHeaderBytes) {
        return names;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    const docstore::InfoHeader header = docstore::decode_info_header(data);
    for (std::uint32_t i = 0; i < header.count; ++i) {
        const std::size_t at = docstore::kInfoHeaderBytes + i * docstore::kDocumentRecordBytes;
        if (at + docstore::kDocumentRecordBytes > bytes->size()) {
            break;
        }
        const docstore::DocumentRecord record = docstore::decode_document_record(data + at);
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
    default:
        return fill(tr("store error {}"), {std::to_string(code)});
    }
}

// Bytes of a size given on the command line; empty with `error` set when
// it is none.
std::optional<std::uint64_t> size_in_bytes(const std::string& text, const fs::path& dir,
                                           std::string& error) {
    if (text == "host") {
        // The folder may not exist yet: the free space of where it will be.
        fs::path at = fs::absolute(dir);
        std::error_code failed;
        while (!fs::exists(at, failed) && at.has_parent_path() && at != at.parent_path()) {
            at = at.parent_path();
        }
        const fs::space_info space = fs::space(at, failed);
        if (failed) {
            error = fill(tr("cannot tell the free space under {}: {}"),
                         {at.string(), failed.message()});
            return std::nullopt;
        }
        return std::min<std::uint64_t>(space.available, terminal::kLargestDriveBytes);
    }
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(text.data(), end, number);
    std::uint64_t unit = rest == end ? 1 : 0;
    if (rest + 1 == end) {
        const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(*rest)));
        unit = suffix == 'K'   ? 1ULL << 10
               : suffix == 'M' ? 1ULL << 20
               : suffix == 'G' ? 1ULL << 30
                               : 0;
    }
    if (ec != std::errc() || unit == 0) {
        error = fill(tr("a size is bytes with an optional K, M or G, or host; not \"{}\""), {text});
        return std::nullopt;
    }
    if (number > terminal::kLargestDriveBytes / unit) {
        return terminal::kLargestDriveBytes + 1; // too large for any drive
    }
    return number * unit;
}

// Sets the drive's geometry from the size given; false with `error` set
// when the size is none or out of range.
bool set_drive_size(const std::string& text, const char* option, const fs::path& dir,
                    terminal::DriveGeometry& drive, std::string& error) {
    if (text.empty()) {
        return true;
    }
    const std::optional<std::uint64_t> bytes = size_in_bytes(text, dir, error);
    if (!bytes) {
        error = std::string(option) + ": " + error;
        return false;
    }
    const std::optional<terminal::DriveGeometry> geometry = terminal::geometry_of_capacity(*bytes);
    if (!geometry) {
        error = fill(tr("{}: a drive holds 512 bytes to {} MiB (DOS counts at most 65535 clusters "
                        "of 32 KiB), not {}"),
                     {option, std::to_string(terminal::kLargestDriveBytes >> 20), text});
        return false;
    }
    drive = *geometry;
    return true;
}

namespace {

// The card image's setting: relative when it lies in the store, so the
// store can move with it.
std::string image_setting(const fs::path& dir, const fs::path& image) {
    std::error_code ec;
    const fs::path store = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path file = fs::weakly_canonical(fs::absolute(image, ec), ec);
    const fs::path inside = file.lexically_relative(store);
    if (!ec && !inside.empty() && *inside.begin() != "..") {
        return inside.string();
    }
    return file.string();
}

// Checks the card's image before anything is made: one to use must be
// there, one to make must not. Empty when it can go on.
std::string check_card_image(const CardMedium& card) {
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(card.image, ec));
    if (card.new_image_bytes != 0 && exists) {
        return fill(tr("{} exists; --card-image-size makes a new image only (leave it out to use "
                       "this one as it is)"),
                    {card.image.string()});
    }
    if (card.new_image_bytes == 0 && !exists) {
        return fill(tr("there is no image {}; give --card-image-size SIZE to make one"),
                    {card.image.string()});
    }
    if (card.new_image_bytes != 0) {
        terminal::fat::Geometry layout;
        std::string why;
        if (!terminal::fat::layout_for(card.new_image_bytes, layout, why)) {
            return fill(tr("cannot make a card image of {} bytes: {}"),
                        {std::to_string(card.new_image_bytes), why});
        }
    }
    return {};
}

} // namespace

fs::path store_init_work_folder(const fs::path& dir) {
    fs::path whole = fs::absolute(dir).lexically_normal();
    if (whole.filename().empty()) {
        whole = whole.parent_path();
    }
    return whole.parent_path() / ("." + whole.filename().string() + ".zorvelt-init");
}

namespace {

// Beside the work folder: the card image an init makes outside the store,
// named before it is made, so that the next start removes it should the
// init die before the store takes its place.
fs::path new_image_note(const fs::path& work) {
    return work.parent_path() / (work.filename().string() + ".image");
}

} // namespace

void remove_dead_store_init(const fs::path& dir, std::ostream& err) {
    std::error_code ec;
    const fs::path work = store_init_work_folder(dir);
    const fs::path note = new_image_note(work);
    const bool unfinished = fs::exists(fs::symlink_status(work, ec));
    if (unfinished && fs::exists(fs::symlink_status(note, ec))) {
        std::string why;
        const std::string image = terminal::read_host_file(note, 4096, why).value_or("");
        if (!image.empty() && fs::remove(image, ec) && !ec) {
            err << fill(tr("zorvelt: recovered: removed {}, the card image of an interrupted "
                           "store init\n"),
                        {image});
        }
    }
    if (unfinished && fs::remove_all(work, ec) > 0 && !ec) {
        err << fill(tr("zorvelt: recovered: removed {}, the half-made store of an interrupted "
                       "store init\n"),
                    {work.string()});
    }
    // Once the store has its place, the image is its card: only the note goes.
    fs::remove(note, ec);
}

int init_store_folder(const fs::path& dir, std::ostream& out, std::ostream& err,
                      const DriveSizes& sizes, const CardMedium& card) {
    terminal::Settings settings;
    std::string size_error;
    if (!set_drive_size(sizes.main_unit, "--main-unit-size", dir, settings.drive_d, size_error) ||
        !set_drive_size(sizes.card, "--card-size", dir, settings.drive_a, size_error)) {
        err << "zorvelt: " << size_error << "\n";
        return kStatusUsage;
    }
    // What an init that died left goes first: its image would stop this one.
    remove_dead_store_init(dir, err);
    if (!terminal::is_fresh_store_folder(dir)) {
        err << fill(tr("zorvelt: {} exists and is not empty; give a new or empty folder for the "
                       "store\n"),
                    {dir.string()});
        return kStatusUsage;
    }
    if (!card.image.empty()) {
        if (const std::string why = check_card_image(card); !why.empty()) {
            err << "zorvelt: " << why << "\n";
            return kStatusUsage;
        }
        settings.drive_a_image = image_setting(dir, card.image);
    }
    // The store is made whole in a folder beside its place and takes its
    // name only at the end: a run that dies on the way leaves no half store
    // under that name, and the next start removes what it made. One that
    // cannot be made leaves nothing behind either: the folder as it was
    // (new or empty), and an image made for it outside the store gone, so
    // the same command can be given again once the cause is mended.
    const fs::path work = store_init_work_folder(dir);
    const bool image_inside = !card.image.empty() && fs::path(settings.drive_a_image).is_relative();
    const fs::path image_path = image_inside ? work / settings.drive_a_image : card.image;
    bool image_made = false;
    const auto undo = [&] {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        if (image_made && !image_inside) {
            fs::remove(card.image, ignored);
        }
        fs::remove(new_image_note(work), ignored);
    };
    std::string error = terminal::create_store_layout(work, settings, terminal::help_file_bytes());
    if (error.empty() && card.new_image_bytes != 0 && !image_inside) {
        const fs::path note = new_image_note(work);
        std::ofstream out_note(note, std::ios::binary | std::ios::trunc);
        out_note << fs::absolute(card.image).lexically_normal().string();
        out_note.close();
        if (!out_note) {
            error = "cannot write " + note.string();
        }
    }
    if (error.empty() && card.new_image_bytes != 0) {
        image_made = true;
        std::string why;
        if (!terminal::fat::format(image_path, card.new_image_bytes, {}, why)) {
            error = fill(tr("cannot make the card image {}: {}"), {card.image.string(), why});
        }
    }
    if (error.empty()) {
        std::unique_ptr<terminal::Machine> machine = boot(work, err);
        if (!machine) {
            undo();
            return kStatusNoTerminal;
        }
        error = add_card_folder(*machine);
        if (error.empty()) {
            error = add_sample_documents(*machine);
        }
    }
    if (error.empty()) {
        std::error_code ec;
        fs::rename(work, dir, ec);
        if (ec) {
            error = fill(tr("cannot give the new store its place {}: {}"),
                         {dir.string(), ec.message()});
        }
    }
    if (!error.empty()) {
        err << "zorvelt: " << error << "\n";
        undo();
        return kStatusNoTerminal;
    }
    std::error_code ignored;
    fs::remove(new_image_note(work), ignored); // the image is the store's card now
    out << (card.image.empty()
                ? fill(tr("made a terminal store in {} (samples in D:\\DATA\\MAIL)\n"),
                       {dir.string()})
                : fill(tr("made a terminal store in {} (samples in D:\\DATA\\MAIL), its card the "
                          "image {}\n"),
                       {dir.string(), card.image.string()}));
    return kStatusDone;
}

int sync_store_folder(const fs::path& store, const std::string& folder, std::ostream& out,
                      std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, err, opened); status != kStatusDone) {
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

int list_store_folder(const fs::path& store, const std::string& folder, std::ostream& out,
                      std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, err, opened); status != kStatusDone) {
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

int repair_store_folder(const fs::path& store, const std::string& folder, std::ostream& out,
                        std::ostream& err) {
    OpenFolder opened;
    if (const int status = open_store_folder(store, folder, err, opened); status != kStatusDone) {
        return status;
    }
    const std::string& sjis = opened.sjis;
    docstore::RepairOutcome outcome;
    const std::uint16_t code = docstore::repair_folder_lists(sjis.c_str(), outcome);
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
    if (outcome.documents_kept_as[0] == '\0' && outcome.addresses_kept_as[0] == '\0') {
        out << fill(tr("{}: its lists can be read; nothing to repair\n"), {folder});
    }
    Listing listing;
    list_folder(sjis, listing);
    out << fill(tr("{}: {} registered\n"), {folder, documents(listing.count)});
    for (std::uint16_t i = 0; i < listing.count; ++i) {
        const docstore::DocumentRecord& record = listing.entries[i].record;
        out << fill(tr("registered {}: {}\n"),
                    {sjis_to_utf8(field_text(record.name, sizeof record.name)),
                     sjis_to_utf8(field_text(record.title, sizeof record.title))});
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
