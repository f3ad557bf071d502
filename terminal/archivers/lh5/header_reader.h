#pragma once
// Reading the member headers of LZH archives, levels 0 to 3, as DOS, Windows,
// Unix and other archivers wrote them. The reader never looks past the bytes
// it is given: it asks for more when a header is longer, and calls the member
// damaged when the header or its data would run past the end of the archive.
// Level 0/1 checksums and level 2/3 header CRCs are checked. Names stay the
// bytes they are (Shift-JIS); 0xFF, '\' and '/' between elements become '/'
// (never a Shift-JIS trail byte). A name the terminal must not use (controls,
// "..", an absolute path, a link) leaves the header readable but the member
// refused, so the next member can still be reached.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lh5 {

enum class EntryKind : std::uint8_t { File, Directory, Link };

struct ReadHeader {
    char method[5] = {};
    std::uint8_t level = 0;
    std::uint64_t header_bytes = 0; // from the member's first byte to its data
    std::uint64_t packed_size = 0;  // bytes of data after the header
    std::uint64_t original_size = 0;
    std::uint16_t crc = 0;      // CRC-16 of the original data
    std::uint8_t os = 0;        // 'M', 'U', 'W', ...; 0 when the header names none
    std::uint8_t attribute = 0; // DOS attributes
    bool has_dos_time = false;  // levels 0 and 1 (local time)
    std::uint16_t dos_date = 0;
    std::uint16_t dos_time = 0;
    bool has_unix_time = false; // levels 2 and 3, or an extension
    std::int64_t unix_time = 0;
    EntryKind kind = EntryKind::File;
    std::string path;         // Shift-JIS elements joined by '/', folders first; of a
                              // refused member only a printable form for messages
    std::string_view refused; // why the member must not be extracted; empty when it may
};

enum class HeaderStatus : std::uint8_t {
    Ok,       // `out` holds the member; its data follows header_bytes
    End,      // the end mark (a 0 byte) or the end of the archive
    NeedMore, // call again with at least `need` bytes
    Damaged,  // `why` says what; nothing after it can be trusted
};

struct HeaderResult {
    HeaderStatus status = HeaderStatus::Damaged;
    std::size_t need = 0;
    std::string_view why;
};

// Longest header accepted (level 3 sizes are 32-bit).
inline constexpr std::size_t kMaxHeaderBytes = 1U << 20;

// `bytes` starts at a member header; `bytes_left` counts the bytes of the
// archive from there to its end (bytes.size() <= bytes_left).
HeaderResult read_header(std::span<const std::uint8_t> bytes, std::uint64_t bytes_left,
                         ReadHeader& out);

} // namespace lh5
