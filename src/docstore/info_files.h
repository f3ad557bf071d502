#pragma once
// Opening, creating and repairing the information files (DATAINFO.SYS of a
// drive's DATA folder, DIRINFO.SYS and ADRINFO.SYS of a folder), and the
// titles that UST and MEM documents carry inside their files. The caller
// owns a file these hand out and closes it with close_guarded.

#include "platform/dos.h"

#include <cstdint>

namespace docstore {

// Opens the information file of `folder` (X:\DATA or X:\DATA\name) for
// reading and writing, standing at offset 8, and gives out its record
// count. A missing file is created (and, for DATA, filled from the disk);
// a DIRINFO.SYS shorter than its header is recreated, one whose length
// disagrees with its count is cut or extended to match.
std::uint16_t open_info_file(const char* folder, platform::FileHandle* file, std::uint32_t* count);

// Creates an empty information file ("AFCD" when `top` is 1, else "AFCH");
// the file is closed again.
std::uint16_t create_info_file(const char* path, std::uint16_t top);

// Opens (or creates empty) the folder's ADRINFO.SYS, standing at offset 8;
// the count is cut to 500.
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
