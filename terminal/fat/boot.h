#pragma once
// The boot sector: its BIOS parameter block read and checked against the
// image it sits in, and the layout a fresh volume of a given size gets.

#include "fat/volume.h"

#include <cstdint>
#include <string>

namespace terminal::fat {

inline constexpr std::size_t kBootBytes = 512;
inline constexpr std::uint32_t kMaxClusters12 = 4084;  // more is FAT16
inline constexpr std::uint32_t kMaxClusters16 = 65524; // more is FAT32

struct Geometry {
    // As stored (offsets in the boot sector).
    std::uint16_t bytes_per_sector = 0;   // 11
    std::uint8_t sectors_per_cluster = 0; // 13
    std::uint16_t reserved_sectors = 0;   // 14
    std::uint8_t fat_count = 0;           // 16
    std::uint16_t root_entries = 0;       // 17
    std::uint32_t total_sectors = 0;      // 19 (16-bit) or 32 (32-bit)
    std::uint8_t media = 0;               // 21
    std::uint16_t fat_sectors = 0;        // 22
    std::uint16_t sectors_per_track = 0;  // 24
    std::uint16_t heads = 0;              // 26
    std::uint8_t drive_number = 0;        // 36
    std::array<std::uint8_t, 11> label{}; // 43, when the signature at 38 is 0x29

    // Derived.
    FatType type = FatType::Fat12;
    std::uint32_t cluster_count = 0; // data clusters, numbered from 2
    std::uint32_t cluster_bytes = 0;
    std::uint64_t fat_offset = 0; // of the first copy
    std::uint64_t fat_bytes = 0;  // of one copy
    std::uint64_t root_offset = 0;
    std::uint32_t root_bytes = 0;
    std::uint64_t data_offset = 0;

    std::uint64_t cluster_offset(std::uint32_t cluster) const {
        return data_offset + static_cast<std::uint64_t>(cluster - 2) * cluster_bytes;
    }
};

// Reads and checks a boot sector of a volume in an image of `image_bytes`;
// false with the reason when the volume is unsound or no FAT12/16.
bool parse_boot(const std::uint8_t* sector, std::uint64_t image_bytes, Geometry& out,
                std::string& error);

// The layout of a fresh volume of `size_bytes` (the fields as stored, the
// derived ones filled in); false with the reason for sizes it refuses.
bool layout_for(std::uint64_t size_bytes, Geometry& out, std::string& error);

// The boot sector of a fresh volume with that layout.
void write_boot(const Geometry& g, std::uint32_t volume_id,
                const std::array<std::uint8_t, 11>& label, std::uint8_t* sector);

} // namespace terminal::fat
