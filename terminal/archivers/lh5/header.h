#pragma once
// Member headers of LZH archives, levels 1 and 2, as DOS archivers wrote
// them: the name is kept as its bytes (Shift-JIS); a folder part only in
// level 2.
// Level 1 stores the DOS time stamp, level 2 the Unix time and a header CRC.

#include <cstdint>
#include <string_view>
#include <vector>

namespace lh5 {

struct MemberHeader {
    char method[5] = {'-', 'l', 'h', '5', '-'};
    std::uint32_t packed_size = 0; // bytes of data after the header
    std::uint32_t original_size = 0;
    std::uint16_t dos_time = 0;    // level 1
    std::uint16_t dos_date = 0;    // level 1
    std::uint32_t unix_time = 0;   // level 2
    std::uint16_t crc = 0;         // CRC-16 of the original data
    std::uint8_t attribute = 0x20; // DOS attributes (archive bit)
    std::uint8_t level = 2;
    std::string_view name; // bytes, no path separators
};

// Longest name a level 1 header can carry in its base part.
inline constexpr std::size_t kLevel1MaxName = 230;

// Appends the header to `out`. False (and nothing appended) when the name is
// empty or does not fit the level, or the level is neither 1 nor 2. In level
// 2 a folder part goes into the directory extension, 0xFF between folders.
bool encode_header(const MemberHeader& header, std::vector<std::uint8_t>& out);

} // namespace lh5
