#pragma once
// The members of an existing LZH archive as they are stored: where each one
// (header and data) lies in the file and its name, read from the headers
// alone by the one LZH header reader (so the same checksums, CRCs and sizes
// hold as for extraction). Adding to an archive copies the members it keeps
// byte for byte; nothing is decoded, so a member's claimed original size
// costs nothing.

#include "archivers/dos_io.h"

#include <cstdint>
#include <string>
#include <vector>

namespace terminal::archivers {

struct StoredLzhMember {
    std::string name;         // Shift-JIS bytes, '/' between folders; of a member
                              // extraction refuses, the printable form of its name
    std::uint32_t offset = 0; // of the header
    std::uint32_t bytes = 0;  // header and data
};

// Lists the members of the archive open in `archive`. False, with a reason,
// when a header is damaged (a checksum or CRC among them) or a member runs
// beyond the end of the file.
bool list_stored_members(DosFile& archive, std::vector<StoredLzhMember>& out, std::string& error);

} // namespace terminal::archivers
