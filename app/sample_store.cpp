// The sample documents of a fresh store: a text file, a UST and a MEM
// document (titles inside their files) in D:\DATA\MAIL, and the empty
// outbox, inbox and system folders, all registered by the store itself.

#include "docstore/document_registration.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "dos_names.h"
#include "storage/far_memory.h"
#include "store_access.h"
#include "store_init.h"

#include <cstring>

namespace app {

namespace {

constexpr const char* kMailFolder = "D:\\DATA\\MAIL";

struct SampleFile {
    const char* name;
    std::string bytes; // Shift-JIS
};

// A title field of `size` bytes, NUL-padded.
std::string field(std::string_view utf8, std::size_t size) {
    std::string text = utf8_to_sjis(utf8);
    text.resize(size, '\0');
    return text;
}

std::vector<SampleFile> sample_files() {
    return {
        {"NOTE.TXT", utf8_to_sjis("明日の打ち合わせは10時からです。\r\n"
                                  "資料は前日までにお送りします。\r\n")},
        // UST: a 12-byte head, then the 30-byte title and the text.
        {"REPORT.UST", std::string("UST\x1A\x01\x00\x00\x00\x00\x00\x00\x00", 12) +
                           field("月例報告（１２月）", 30) +
                           utf8_to_sjis("今月の出荷は前月より一割増えました。\r\n")},
        // MEM: a 1-byte head, then the 30-byte title and the text.
        {"SHOPPING.MEM", std::string("\x01", 1) + field("買い物メモ", 30) +
                             utf8_to_sjis("牛乳、パン、電池（単三）\r\n")},
    };
}

std::string write_file(platform::Dos& dos, const std::string& path, const std::string& bytes) {
    platform::FileHandle handle = 0;
    if (dos.create(path.c_str(), platform::attribute::kNormal, platform::open_mode::kWrite,
                   handle) != 0) {
        return "cannot create " + sjis_to_utf8(path);
    }
    std::uint16_t done = 0;
    const bool written =
        dos.write(handle, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done) == 0 &&
        done == bytes.size();
    const bool closed = dos.close(handle) == 0;
    return written && closed ? std::string() : "cannot write " + sjis_to_utf8(path);
}

std::string failed(const std::string& what, std::uint16_t code) {
    return what + ": " + store_code_text(code);
}

} // namespace

std::string add_card_folder(terminal::Machine& machine) {
    // A card image another machine made may hold it already.
    std::uint8_t attributes = 0;
    platform::Dos& dos = machine.dos();
    if (dos.get_attributes("A:\\DATA", attributes) == 0 &&
        (attributes & platform::attribute::kDirectory) != 0) {
        return {};
    }
    return dos.make_directory("A:\\DATA") == 0 ? std::string()
                                               : "cannot make the card's folder A:\\DATA";
}

std::string add_sample_documents(terminal::Machine& machine) {
    platform::Dos& dos = machine.dos();
    const std::string folders[] = {kMailFolder, utf8_to_sjis("D:\\DATA\\送信BOX"),
                                   utf8_to_sjis("D:\\DATA\\受信BOX"),
                                   utf8_to_sjis("D:\\DATA\\システム")};
    for (const std::string& folder : folders) {
        if (dos.make_directory(folder.c_str()) != 0) {
            return "cannot make the folder " + sjis_to_utf8(folder);
        }
    }
    for (const SampleFile& file : sample_files()) {
        const std::string error =
            write_file(dos, std::string(kMailFolder) + "\\" + file.name, file.bytes);
        if (!error.empty()) {
            return error;
        }
    }

    docstore::reset_store_state();
    docstore::init_store();
    // The text file carries no title of its own: it is registered with one.
    docstore::DocumentRecord note;
    std::strncpy(note.name, "NOTE.TXT", sizeof note.name - 1);
    const std::string note_title = utf8_to_sjis("打ち合わせの連絡");
    std::strncpy(note.title, note_title.c_str(), sizeof note.title - 1);
    if (const std::uint16_t code = docstore::add_document(kMailFolder, &note); code != 0) {
        return failed("cannot register NOTE.TXT", code);
    }
    // The others are found on the disk, titles read from inside them.
    for (const std::string& folder : folders) {
        if (const std::uint16_t code = docstore::sync_documents(folder.c_str()); code != 0) {
            return failed("cannot register the documents of " + sjis_to_utf8(folder), code);
        }
    }
    for (const std::uint8_t drive : {docstore::kMainUnit, docstore::kCard}) {
        if (const std::uint16_t code = docstore::sync_folders(drive); code != 0) {
            return failed(drive == docstore::kMainUnit ? "cannot list the main unit's folders"
                                                       : "cannot list the card's folders",
                          code);
        }
    }
    // Every listed folder gets its lists now (the tool's own too), so that
    // the first job finds the store in step instead of making them.
    std::uint16_t count = 0;
    docstore::FolderRecord* listed = nullptr;
    if (const std::uint16_t code = docstore::list_folders(docstore::kMainUnit, &count, &listed);
        code != 0 || listed == nullptr) {
        return failed("cannot list the main unit's folders", code);
    }
    std::vector<std::string> names;
    for (std::uint16_t i = 0; i < count; ++i) {
        names.emplace_back(listed[i].name, strnlen(listed[i].name, sizeof listed[i].name));
    }
    storage::release_far_block(&listed);
    for (const std::string& name : names) {
        const std::string folder = "D:\\DATA\\" + name;
        if (const std::uint16_t code = docstore::sync_documents(folder.c_str()); code != 0) {
            return failed("cannot register the documents of " + sjis_to_utf8(folder), code);
        }
    }
    return {};
}

} // namespace app
