#pragma once
// Extraction shared by LHA.EXE and PKUNZIP.EXE: each member is checked and
// renamed to a DOS name, written under a temporary name, and moved to its
// final name only once the library has read it whole with a good CRC.

#include "programs/private/archive_reader.h"
#include "programs/private/console.h"

#include <cstdint>
#include <string>

namespace terminal::archivers {

struct ExtractOptions {
    ArchiveFormat format = ArchiveFormat::Lzh;
    bool keep_folders = false; // recreate the members' folders (else names only)
    bool newer_only = false;   // leave files that are as new as the member
};

// Returns the exit code: 0 when every member was extracted.
std::uint8_t extract_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                             const std::string& destination, const ExtractOptions& options);

} // namespace terminal::archivers
