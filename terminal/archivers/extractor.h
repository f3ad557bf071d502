#pragma once
// Extraction shared by LHA.EXE and PKUNZIP.EXE: each member is checked and
// renamed to a DOS name, and appears under its final name only once the
// library has read it whole with a good CRC. Small members are read into
// memory and checked before anything is written; larger ones are written
// under a temporary name and moved to their final name. Where they land
// follows landing.h: no file is replaced, the store's own names are skipped.

#include "archivers/console.h"
#include "archivers/member_source.h"

#include <cstdint>
#include <string>

namespace terminal::archivers {

// Members up to this size are checked in memory. One buffer of at most this
// size is kept for the run; above it, the temporary name's rename costs
// little beside writing the member.
inline constexpr std::uint64_t kCheckedInMemory = 256 * 1024;

struct ExtractOptions {
    ArchiveFormat format = ArchiveFormat::Lzh;
    bool keep_folders = false; // recreate the members' folders (else names only)
    bool newer_only = false;   // skip members no newer than the file of their name
};

// Returns the exit code: 0 when every member was extracted.
std::uint8_t extract_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                             const std::string& destination, const ExtractOptions& options);

} // namespace terminal::archivers
