#pragma once
// What the store commands share: the terminal booted on a store with what
// a run that died left recovered, the records of a folder, and the store's
// result codes in words.

#include "machine/machine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

// The terminal on `store` (the card in its state of terminal.conf, or
// `card` for this run), recovered; null when it cannot start, with the
// reason on `err`.
std::unique_ptr<terminal::Machine> boot_store(const std::filesystem::path& store, std::ostream& err,
                                              std::optional<terminal::CardState> card = {});

// A text field of `size` bytes that may fill it without a NUL.
std::string field_text(const char* text, std::size_t size);

// The names the records of a folder's DIRINFO.SYS hold (Shift-JIS), in
// record order; none when the file is missing or unreadable.
std::vector<std::string> record_names(platform::Dos& dos, const std::string& sjis_folder);

// What a store operation's result code means, for the user.
std::string store_code_text(std::uint16_t code);

} // namespace app
