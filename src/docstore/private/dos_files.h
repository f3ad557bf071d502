#pragma once
// Small DOS file helpers shared by the store's operations.

#include "platform/dos.h"

#include <cstdint>

namespace docstore::detail {

// True when DOS reports attributes for the path (file or folder).
bool path_exists(const char* path);

// What a path names. Only DOS's "not found" answers make it Missing: a
// failed query must never lead to creating (and so truncating) a file
// that is there.
enum class Presence : std::uint8_t { File, Folder, Missing, Failed };
Presence probe(const char* path);

// True when a find first/next answer ends the search normally (no more
// files, or none at all); any other error means the search failed.
bool search_ended(std::uint16_t error);

// Seeks to an absolute offset; false when DOS refuses.
bool seek_to(platform::FileHandle file, std::uint32_t offset);
// The file's length (seeks to its end); false when DOS refuses.
bool file_length(platform::FileHandle file, std::uint32_t& length);

// The drive code of a path by its first letter: "D" the main unit, any
// other the card.
std::uint8_t drive_code_of(const char* path);
// DOS drive number of the path's drive letter (upper-cased letter - 0x40).
std::uint8_t dos_drive_of(const char* path);

} // namespace docstore::detail
