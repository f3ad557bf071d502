#pragma once
// A drive on a FAT12 or FAT16 volume in an image file (a card or a main
// unit kept as a `dd` copy): names are the entries' Shift-JIS bytes as
// stored, listed in the folder's own order, and the drive's size and free
// space are the volume's.

#include "dos/host.h"
#include "fat/volume.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace terminal::dos {

// Opens the image exclusively; null with `error` saying why (another run
// holds it, it is no FAT12/FAT16 volume). A damaged volume opens read-only;
// `damage`, when given, receives what was found, each line a path on the
// drive ("DATA\\DOC.TXT", Shift-JIS, empty for the volume) and what is wrong.
std::unique_ptr<Host> open_fat_host(const std::filesystem::path& image, const fat::Options& options,
                                    std::string& error, std::vector<fat::Damage>* damage = nullptr);

} // namespace terminal::dos
