#pragma once
// Member names of ZIP archives as their central directory holds them, and
// which of them are UTF-8: a name flagged UTF-8 (bit 11), one that carries a
// Unicode path field (0x7075) whose CRC matches the stored name, and a valid
// UTF-8 name from a Unix host (which writes raw UTF-8 without either). Every
// other name is CP932 bytes, as DOS and Windows tools wrote them.

#include "archivers/dos_io.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::archivers {

struct ZipName {
    std::string raw;                 // the stored name bytes
    std::uint16_t flags = 0;         // general-purpose flags
    std::uint8_t host = 0;           // high byte of "version made by"
    std::uint32_t external = 0;      // external attributes (Unix mode in the high half)
    std::optional<std::string> utf8; // from a Unicode path field whose CRC matches
    std::uint16_t method = 0;        // compression method (0 stored, 8 deflate, ...)
    std::uint32_t packed = 0;        // compressed size (0xFFFFFFFF: in a ZIP64 field)
    std::uint32_t crc = 0;           // CRC-32 of the data
};

// "stored", "deflate", ... for a ZIP compression method; "#N" for others.
std::string zip_method_name(std::uint16_t method);

inline constexpr std::uint16_t kZipUtf8Flag = 0x0800;
inline constexpr std::uint8_t kZipHostUnix = 3;
inline constexpr std::uint8_t kZipHostVfat = 14;

// Whether the central directory marks the member a symbolic link (a Unix
// host's mode in the external attributes): a stream reader cannot see it.
bool is_zip_link(const ZipName& name);

// Names by the file offset of their member's local header; empty when the
// central directory cannot be found or read. Entries that give an offset an
// earlier entry gave already go to `shared` when it is given. Leaves the
// file's position at its start.
std::map<std::uint64_t, ZipName> read_zip_names(DosFile& file,
                                                std::vector<ZipName>* shared = nullptr);

// Marks every member of a finished archive as made on VFAT (the high byte
// of "version made by"), so that readers take its names as CP932 even where
// the bytes happen to be valid UTF-8. VFAT and not plain FAT: Debian's unzip
// splits a FAT name at every 0x5C byte, the trail byte of many Shift-JIS
// characters, and converts its bytes from an OEM code page. False when the
// central directory cannot be found, read or written back whole.
bool mark_made_on_vfat(DosFile& file);

bool is_valid_utf8(std::string_view s);

// The Shift-JIS name of a member; `changed` when characters without a
// Shift-JIS form were replaced.
std::string zip_member_name(const ZipName& name, bool& changed);

} // namespace terminal::archivers
