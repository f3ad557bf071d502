#pragma once
// `store init DIR`: a fresh store made beside its place and renamed in,
// with its card (a folder or an image), the drives' sizes and the sample
// documents; and the removal of what an interrupted init left.

#include "machine/machine.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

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

// Makes the card's A:\DATA where it is not yet (on a card image); empty on
// success, else what failed.
std::string add_card_folder(terminal::Machine& machine);

// Puts the sample folders and documents on a fresh store's main unit and
// registers them; empty on success, else what failed.
std::string add_sample_documents(terminal::Machine& machine);

} // namespace app
