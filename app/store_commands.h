#pragma once
// The store commands around a job, built on the tool's own store
// operations run on the terminal's DOS: a fresh store with its sample
// documents, registering the files of a folder that have no record,
// listing a folder's documents with title, size and date, and repairing a
// folder whose lists cannot be read.

#include "launcher.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

// The memory card of a new store: its folder, or an image file (one that
// exists is used as it is; with `new_image_bytes` a new one of that size is
// made, formatted as such a card).
struct CardMedium {
    std::filesystem::path image; // empty: the store's folder A
    std::uint64_t new_image_bytes = 0;
};

// `store init DIR`: the layout, then the samples. Returns the exit status.
// The drives' capacities as given: bytes with an optional K, M or G (powers
// of 1024), "host" for the free space of the host's file system under DIR,
// or empty for the device's own size.
struct DriveSizes {
    std::string main_unit;
    std::string card;
};
// Where `store init DIR` makes the store before it takes DIR's place; and
// the removal of one that an interrupted init left (a line on `err`).
std::filesystem::path store_init_work_folder(const std::filesystem::path& dir);
void remove_dead_store_init(const std::filesystem::path& dir, std::ostream& err);

int init_store_folder(const std::filesystem::path& dir, std::ostream& out, std::ostream& err,
                      const DriveSizes& sizes = {}, const CardMedium& card = {});

// `store sync FOLDER` and `store list FOLDER`, `folder` in UTF-8.
int sync_store_folder(const std::filesystem::path& store, const std::string& folder,
                      std::ostream& out, std::ostream& err);
int list_store_folder(const std::filesystem::path& store, const std::string& folder,
                      std::ostream& out, std::ostream& err);
// `store repair FOLDER`: a list of the folder that cannot be read is kept
// under a name of its own and rebuilt (the documents from the files and
// their titles, the addresses from the records whose names are whole);
// says what it did. Deletes no file.
int repair_store_folder(const std::filesystem::path& store, const std::string& folder,
                        std::ostream& out, std::ostream& err);

// `store list` alone: the folders of the main unit, then the card's while it
// can be read (in its state of terminal.conf, or `card` for this run), as
// "D:\DATA\NAME" lines under a count of each drive's.
int list_store_folders(const std::filesystem::path& store, std::optional<terminal::CardState> card,
                       std::ostream& out, std::ostream& err);

// Makes the card's A:\DATA where it is not yet (on a card image); empty on
// success, else what failed.
std::string add_card_folder(terminal::Machine& machine);

// Puts the sample folders and documents on a fresh store's main unit and
// registers them; empty on success, else what failed.
std::string add_sample_documents(terminal::Machine& machine);

// The names the records of a folder's DIRINFO.SYS hold (Shift-JIS), in
// record order; none when the file is missing or unreadable.
std::vector<std::string> record_names(platform::Dos& dos, const std::string& sjis_folder);

// Brings the document list of every folder of the main unit, and of the
// card when `with_card`, in step with its files (the folder lists first),
// as the e-mail application keeps them before it starts the tool, through
// the DOS installed. A list the store finds in step already
// (docstore::folders_in_step, documents_in_step) is passed over and not
// written. Failures are left for the tool to meet and report. Answers the
// folders in step afterwards.
std::size_t sync_whole_store(bool with_card);

// What a store operation's result code means, for the user.
std::string store_code_text(std::uint16_t code);

} // namespace app
