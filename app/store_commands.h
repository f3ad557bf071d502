#pragma once
// The store commands on a store's folders, built on the tool's own store
// operations run on the terminal's DOS: registering the files of a folder
// that have no record, listing a folder's documents with title, size and
// date (or the store's folders), and repairing a folder whose lists cannot
// be read.

#include "launcher.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace app {

// `store sync FOLDER` and `store list FOLDER`, `folder` in UTF-8; the card
// in its state of terminal.conf, or `card` for this run.
int sync_store_folder(const std::filesystem::path& store, const std::string& folder,
                      std::optional<terminal::CardState> card, std::ostream& out,
                      std::ostream& err);
int list_store_folder(const std::filesystem::path& store, const std::string& folder,
                      std::optional<terminal::CardState> card, std::ostream& out,
                      std::ostream& err);
// `store repair FOLDER`: a list of the folder that cannot be read is kept
// under a name of its own and rebuilt (the documents from the files and
// their titles, the addresses from the records whose names are whole);
// says what it did (on sound lists: that there was nothing to repair, and
// what the synchronisation after it changed). Deletes no file.
int repair_store_folder(const std::filesystem::path& store, const std::string& folder,
                        std::optional<terminal::CardState> card, std::ostream& out,
                        std::ostream& err);

// `store list` alone: the folders of the main unit, then the card's while it
// can be read (in its state of terminal.conf, or `card` for this run), as
// "D:\DATA\NAME" lines under a count of each drive's.
int list_store_folders(const std::filesystem::path& store, std::optional<terminal::CardState> card,
                       std::ostream& out, std::ostream& err);

} // namespace app
