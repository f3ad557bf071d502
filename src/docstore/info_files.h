#pragma once
// Opening, creating and repairing the information files (DATAINFO.SYS of a
// drive's DATA folder, DIRINFO.SYS and ADRINFO.SYS of a folder), and the
// titles that UST and MEM documents carry inside their files. The caller
// owns a file these hand out and closes it with close_guarded.

#include "platform/dos.h"

#include <cstdint>

namespace docstore {

// How an information file is opened: for a change, with the repairs; or
// for a listing, which reads and never writes.
enum class InfoAccess : std::uint8_t { Change, Read };

// Opens the information file of `folder` (X:\DATA or X:\DATA\name),
// standing at offset 8, and gives out its record count: the counted records
// the file holds whole. A missing file is created (and, for DATA, filled
// from the disk). For a change a DIRINFO.SYS shorter than its header is
// recreated, one shorter than its count (at most 500) is extended with zero
// bytes to it, a larger count is lowered to the records held, the bytes
// past the counted records are cut, and a file holding more than 500
// records is refused (13) as it is; each such repair sets the store's
// `repaired` flag. For reading nothing is written and at most 500 whole
// records are counted.
std::uint16_t open_info_file(const char* folder, platform::FileHandle* file, std::uint32_t* count,
                             InfoAccess access = InfoAccess::Change);

// Creates an empty information file ("AFCD" when `top` is 1, else "AFCH");
// the file is closed again.
std::uint16_t create_info_file(const char* path, std::uint16_t top);

// Opens (or creates empty) the folder's ADRINFO.SYS, standing at offset 8;
// the count is that of the records the file holds, at most 500. A last
// record cut short whose two names are whole is completed with zero bytes
// and counted; one whose names are cut makes the file unreadable (9) and it
// is left as it is. A count that differs from the records held sets the
// store's `repaired` flag.
std::uint16_t open_address_info(const char* folder, platform::FileHandle* file,
                                std::uint16_t* count);

// The embedded title of a UST or MEM document, else "(NAME)"; `title`
// always receives a NUL-terminated text.
void read_embedded_title(const char* folder, const char* name, char title[31]);

// Writes a new title into a UST (byte 12) or MEM (byte 1) document,
// keeping the file's date and time; other documents are left alone (0).
// `folder` is the folder path without its drive prefix ("DATA\MAIL").
std::uint16_t write_embedded_title(std::uint8_t drive, const char* folder, const char* name,
                                   const char* title);

} // namespace docstore
