#pragma once
// Directory entries (32 bytes each) and their 8.3 names: the stored 11
// bytes against "NAME.EXT" text, the 0x05 escape of a leading 0xE5, the
// case-blind form names are compared in, and the long-name chains other
// systems put before an entry.

#include "fat/volume.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal::fat {

inline constexpr std::size_t kEntryBytes = 32;
inline constexpr std::uint8_t kLongNameAttributes = 0x0F;
inline constexpr std::uint8_t kDeleted = 0xE5;
inline constexpr std::uint8_t kEscapedE5 = 0x05;

using Raw = std::array<std::uint8_t, 11>;

// One entry's fields (offsets in the entry).
struct Record {
    Raw name{};                     // 0
    std::uint8_t attributes = 0;    // 11
    std::uint8_t case_bits = 0;     // 12 (lower-case base/extension shown by other systems)
    std::uint8_t create_tenths = 0; // 13
    std::uint16_t create_time = 0;  // 14
    std::uint16_t create_date = 0;  // 16
    std::uint16_t access_date = 0;  // 18
    std::uint16_t cluster_high = 0; // 20 (FAT32 only; kept as found)
    std::uint16_t time = 0;         // 22
    std::uint16_t date = 0;         // 24
    std::uint16_t cluster = 0;      // 26
    std::uint32_t size = 0;         // 28
};

Record decode(const std::uint8_t* entry);
void encode(const Record& r, std::uint8_t* entry);

// "NAME.EXT" to its stored form, letters upper-cased as DOS creates them;
// false for no valid 8.3 name ("." and ".." included).
bool to_raw(std::string_view name, Raw& out);
// The stored form back to text ("." and ".." stay as they are).
std::string to_text(const Raw& raw);
// The form two names are equal in: single-byte letters upper-cased, the
// bytes of double-byte characters as they are.
Raw folded(const Raw& raw);
// Whether the 11 stored bytes at `stored` are `wanted` (already folded).
bool matches(const std::uint8_t* stored, const Raw& wanted);
// The one `wanted` that matches the 11 stored bytes at `stored`.
Raw match_key(const std::uint8_t* stored);

// The checksum a long-name entry carries of its short entry's name.
std::uint8_t long_name_checksum(const Raw& raw);

} // namespace terminal::fat
