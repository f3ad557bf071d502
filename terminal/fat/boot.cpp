// Boot sector checks and the layout of new volumes. A volume is taken only
// when every figure fits the image, so nothing later can address past it.

#include "fat/boot.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace terminal::fat {

namespace {

// Turns a FAT12 or FAT16 boot sector into a Geometry, chooses a Geometry for a new volume, and
// writes one out as a 512-byte sector. parse_boot copies the raw fields and rejects impossible
// ones, then has derive work out the byte offsets that the size and cluster checks need.
// layout_for ends in the same derive, after trying cluster sizes until the cluster count suits a
// FAT type. write_boot needs a finished Geometry and stores only the on-disk fields, so offsets
// and cluster count must be derived again on reading. Results and reasons for refusal travel only
// through the caller's arguments.
bool power_of_two(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// Rounds up; b must not be zero. The sum is taken in 64 bits and only the quotient is narrowed.
std::uint32_t ceil_div(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>((a + b - 1) / b);
}

// Lays the areas end to end: reserved sectors, FAT copies, root folder, data. bytes_per_sector
// must already be nonzero. For a 1440 KB diskette with 9-sector FATs the FAT starts at 512, the
// root at 512 + 2 * 4608 = 9728 and the data at 9728 + 7168 = 16896.
void derive(Geometry& g) {
    const std::uint32_t bps = g.bytes_per_sector;
    const std::uint32_t root_sectors = ceil_div(std::uint64_t{g.root_entries} * 32, bps);
    g.cluster_bytes = bps * g.sectors_per_cluster;
    g.fat_offset = std::uint64_t{g.reserved_sectors} * bps;
    g.fat_bytes = std::uint64_t{g.fat_sectors} * bps;
    g.root_offset = g.fat_offset + g.fat_bytes * g.fat_count;
    g.root_bytes = root_sectors * bps;
    g.data_offset = g.root_offset + g.root_bytes;
}

} // namespace

// Reads up to offset 61, so the caller must supply at least that much of the sector. On failure g
// is left partly filled and only the error text is meaningful.
bool parse_boot(const std::uint8_t* b, std::uint64_t image_bytes, Geometry& g, std::string& error) {
    g = Geometry{};
    g.bytes_per_sector = bytes::read_le16(b + 11);
    g.sectors_per_cluster = b[13];
    g.reserved_sectors = bytes::read_le16(b + 14);
    g.fat_count = b[16];
    g.root_entries = bytes::read_le16(b + 17);
    const std::uint16_t total16 = bytes::read_le16(b + 19);
    g.media = b[21];
    g.fat_sectors = bytes::read_le16(b + 22);
    g.sectors_per_track = bytes::read_le16(b + 24);
    g.heads = bytes::read_le16(b + 26);
    const std::uint32_t total32 = bytes::read_le32(b + 32);
    // The 16-bit count wins when set; zero there means the volume needs the 32-bit field.
    g.total_sectors = total16 != 0 ? total16 : total32;

    // Must come before the zero checks below, since FAT32 leaves both of these fields zero and
    // would otherwise be reported as a damaged FAT size.
    if (g.fat_sectors == 0 && g.root_entries == 0 && bytes::read_le32(b + 36) != 0) {
        error = "the volume is FAT32, which a card never carries and this terminal does not read";
        return false;
    }
    if (!power_of_two(g.bytes_per_sector) || g.bytes_per_sector < 512 ||
        g.bytes_per_sector > 4096) {
        error = "the boot sector's bytes per sector (" + std::to_string(g.bytes_per_sector) +
                ") is no power of two from 512 to 4096";
        return false;
    }
    if (!power_of_two(g.sectors_per_cluster)) {
        error = "the boot sector's sectors per cluster (" + std::to_string(g.sectors_per_cluster) +
                ") is no power of two";
        return false;
    }
    if (g.reserved_sectors == 0) {
        error = "the boot sector reserves no sector for itself";
        return false;
    }
    if (g.fat_count == 0) {
        error = "the boot sector names no FAT";
        return false;
    }
    if (g.fat_sectors == 0) {
        error = "the boot sector's FAT size is zero";
        return false;
    }
    if (g.root_entries == 0) {
        error = "the boot sector's root folder has no entries";
        return false;
    }
    // With 512-byte sectors, 224 entries take 7168 bytes, exactly 14 sectors, and pass; 100
    // entries take 3200 bytes and are refused.
    if ((std::uint32_t{g.root_entries} * 32) % g.bytes_per_sector != 0) {
        // Every formatter fills whole sectors; an odd count moves the data
        // area off its clusters, so a write would land in another file.
        error = "the boot sector's root folder (" + std::to_string(g.root_entries) +
                " entries) does not fill whole sectors";
        return false;
    }
    if (g.total_sectors == 0) {
        error = "the boot sector's sector count is zero";
        return false;
    }
    // Only now are the divisors known to be nonzero: bytes per sector here, cluster_bytes further
    // down.
    derive(g);
    const std::uint64_t volume_bytes = std::uint64_t{g.total_sectors} * g.bytes_per_sector;
    // A volume smaller than its image is accepted; the rest of the image is simply not part of it.
    if (volume_bytes > image_bytes) {
        error = "the volume (" + std::to_string(volume_bytes) +
                " bytes) is larger than its image (" + std::to_string(image_bytes) + " bytes)";
        return false;
    }
    // Also keeps the unsigned subtraction below from wrapping to a huge cluster count.
    if (g.data_offset >= volume_bytes) {
        error = "the boot sector leaves no room for data after its FATs and root folder";
        return false;
    }
    // Sectors at the end that do not fill a cluster are left out of the count.
    g.cluster_count = static_cast<std::uint32_t>((volume_bytes - g.data_offset) / g.cluster_bytes);
    if (g.cluster_count == 0) {
        error = "the volume holds no whole cluster";
        return false;
    }
    if (g.cluster_count > kMaxClusters16) {
        error = "the volume has " + std::to_string(g.cluster_count) +
                " clusters, which makes it FAT32; only FAT12 and FAT16 are read";
        return false;
    }
    // The cluster count alone decides the type; the text at offset 54 is only compared with it
    // later.
    g.type = g.cluster_count <= kMaxClusters12 ? FatType::Fat12 : FatType::Fat16;
    // A FAT12 entry takes 1.5 bytes and a FAT16 entry 2. The FAT needs two entries beyond the
    // cluster count because data clusters are numbered from 2: a 9-sector FAT12 holds 4608 * 2 / 3
    // = 3072 entries, enough for 3070 clusters.
    const std::uint64_t entries_held =
        g.type == FatType::Fat12 ? g.fat_bytes * 2 / 3 : g.fat_bytes / 2;
    if (entries_held < std::uint64_t{g.cluster_count} + 2) {
        error = "the FAT (" + std::to_string(g.fat_sectors) + " sectors) is too small for the " +
                std::to_string(g.cluster_count) + " clusters of the volume";
        return false;
    }
    const std::uint8_t signature = b[38];
    if (signature == 0x29) {
        g.drive_number = b[36];
        std::memcpy(g.label.data(), b + 43, g.label.size());
        const std::string_view kind(reinterpret_cast<const char*>(b + 54), 8);
        // Only these two exact texts can contradict the count; any other text is ignored.
        const bool says12 = kind == "FAT12   ";
        const bool says16 = kind == "FAT16   ";
        if ((says12 && g.type != FatType::Fat12) || (says16 && g.type != FatType::Fat16)) {
            error = std::string("the boot sector says ") + (says12 ? "FAT12" : "FAT16") +
                    " but its cluster count (" + std::to_string(g.cluster_count) + ") makes it " +
                    (g.type == FatType::Fat12 ? "FAT12" : "FAT16");
            return false;
        }
    } else {
        g.label.fill(' ');
    }
    return true;
}

namespace {

constexpr std::uint64_t kLargestVolume = std::uint64_t{2} << 30U;
constexpr std::uint32_t kLargestClusterSectors = 64; // 32 KB, as DOS takes them

// One diskette format, looked up by its exact size. The FAT size is not listed because layout_for
// still computes it.
struct Floppy {
    std::uint32_t kb;
    std::uint8_t sectors_per_cluster;
    std::uint16_t root_entries;
    std::uint8_t media;
    std::uint16_t sectors_per_track;
};

// The sizes mkfs.fat lays out as diskettes.
constexpr Floppy kFloppies[] = {{360, 2, 112, 0xFD, 9},
                                {720, 2, 112, 0xF9, 9},
                                {1200, 1, 224, 0xF9, 15},
                                {1440, 1, 224, 0xF0, 18},
                                {2880, 2, 224, 0xF0, 36}};

} // namespace

bool layout_for(std::uint64_t size_bytes, Geometry& g, std::string& error) {
    constexpr std::uint64_t kKb = 1024;
    if (size_bytes < 64 * kKb) {
        error = "a volume needs at least 64 KB";
        return false;
    }
    // FAT16 reaches 2 GB with clusters of 32 KB; more would be FAT32.
    if (size_bytes >= kLargestVolume) {
        error = "a volume of 2 GB or more would be FAT32; a card is FAT12 or FAT16";
        return false;
    }
    const std::uint64_t kb = size_bytes / kKb;
    g = Geometry{};
    g.bytes_per_sector = 512;
    g.fat_count = 2;
    g.heads = 2;
    const Floppy* floppy = nullptr;
    for (const Floppy& f : kFloppies) {
        // kb was rounded down, so the remainder test keeps an image of 1440 KB and one byte from
        // passing as a diskette.
        if (f.kb == kb && size_bytes % kKb == 0) {
            floppy = &f;
        }
    }
    std::uint32_t cluster = 4;
    bool align = false;
    if (floppy != nullptr) {
        cluster = floppy->sectors_per_cluster;
        g.root_entries = floppy->root_entries;
        g.media = floppy->media;
        g.sectors_per_track = floppy->sectors_per_track;
        g.drive_number = 0x00;
    } else {
        g.root_entries = 512;
        g.media = 0xF8;
        g.drive_number = 0x80;
        // The track layout of a card of that size.
        struct Chs {
            std::uint64_t up_to_kb;
            std::uint16_t sectors, heads;
        };
        // From 504 MB the heads double each time the cylinders would pass 1024.
        constexpr Chs kChs[] = {{2048, 16, 2},     {16384, 32, 2},    {32768, 32, 4},
                                {131072, 32, 8},   {262144, 32, 16},  {516096, 63, 16},
                                {1032192, 63, 32}, {2064384, 63, 64}, {UINT64_MAX, 63, 128}};
        // The first row whose limit covers the size wins. The last limit covers every size, so
        // sectors_per_track is never zero when the total is divided by it.
        for (const Chs& c : kChs) {
            if (kb <= c.up_to_kb) {
                g.sectors_per_track = c.sectors;
                g.heads = c.heads;
                break;
            }
        }
    }
    // Whole tracks only.
    std::uint32_t total = static_cast<std::uint32_t>(kb * 2);
    // A 65 KB request gives 130 sectors, cut to 128 with 16 per track, so the volume can be
    // slightly smaller than the size asked for.
    total = total / g.sectors_per_track * g.sectors_per_track;
    // Larger volumes align the FAT, root and data to the cluster.
    align = floppy == nullptr && total > 8192;
    g.total_sectors = total;

    const std::uint32_t bps = g.bytes_per_sector;
    // Rounds v up to a multiple of `to`, or returns it unchanged when the volume is not aligned.
    const auto aligned = [&](std::uint32_t v, std::uint32_t to) {
        return align ? (v + to - 1) / to * to : v;
    };
    // Each round doubles the cluster and so roughly halves the count. At 256 MB, 4 sectors give
    // about 130,000 clusters, too many for FAT16; 8 sectors give 65,467, which fits.
    for (; cluster <= kLargestClusterSectors; cluster *= 2) {
        const std::uint32_t reserved = aligned(1, cluster);
        std::uint32_t root_sectors = ceil_div(std::uint64_t{g.root_entries} * 32, bps);
        std::uint16_t root_entries = g.root_entries;
        if (align) {
            // The padding becomes usable root entries: 32 sectors aligned to a 64-sector cluster
            // become 64, or 1024 entries. g.root_entries changes only on success, so each round
            // starts from the same figure.
            root_entries = static_cast<std::uint16_t>(aligned(root_sectors, cluster) * (bps / 32));
            root_sectors = ceil_div(std::uint64_t{root_entries} * 32, bps);
        }
        // Larger clusters never shrink these areas, so further rounds cannot help. Stopping here
        // also keeps the subtraction below from wrapping.
        if (total <= reserved + aligned(root_sectors, cluster)) {
            break;
        }
        const std::uint64_t fat_data = total - reserved - aligned(root_sectors, cluster);
        const std::uint64_t n = g.fat_count;

        // A first estimate, charging each cluster its data plus 1.5 bytes in every FAT copy,
        // doubled to stay in integers. It only sizes the FAT; the count is then retaken from the
        // sectors left. For 1440 KB the estimate is 2848, the FAT 9 sectors and the final count
        // 2865 - 18 = 2847.
        std::uint64_t c12 =
            2 * (fat_data * bps + n * 3) / (2 * std::uint64_t{cluster} * bps + n * 3);
        const std::uint32_t f12 = aligned(ceil_div(((c12 + 2) * 3 + 1) >> 1, bps), cluster);
        c12 = fat_data > n * f12 ? (fat_data - n * f12) / cluster : 0;
        const std::uint64_t max12 =
            std::min<std::uint64_t>(std::uint64_t{f12} * 2 * bps / 3, kMaxClusters12);
        // The two reserved entries come off the limit, so a new FAT12 volume stops at 4082
        // clusters although parse_boot accepts 4084.
        const bool fits12 = c12 > 0 && c12 <= max12 - 2;

        std::uint64_t c16 = (fat_data * bps + n * 4) / (std::uint64_t{cluster} * bps + n * 2);
        const std::uint32_t f16 = aligned(ceil_div((c16 + 2) * 2, bps), cluster);
        c16 = fat_data > n * f16 ? (fat_data - n * f16) / cluster : 0;
        const std::uint64_t max16 =
            std::min<std::uint64_t>(std::uint64_t{f16} * bps / 2, kMaxClusters16);
        // The lower bound matters as much as the upper: with 4084 clusters or fewer, parse_boot
        // would read the volume as FAT12.
        const bool fits16 = c16 > kMaxClusters12 && c16 <= max16 - 2;

        if (fits12 || fits16) {
            g.sectors_per_cluster = static_cast<std::uint8_t>(cluster);
            g.reserved_sectors = static_cast<std::uint16_t>(reserved);
            g.root_entries = root_entries;
            g.fat_sectors = static_cast<std::uint16_t>(fits12 ? f12 : f16);
            derive(g);
            g.cluster_count = static_cast<std::uint32_t>(
                (std::uint64_t{total} * bps - g.data_offset) / g.cluster_bytes);
            g.type = fits12 ? FatType::Fat12 : FatType::Fat16;
            return true;
        }
    }
    error = "no FAT12 or FAT16 layout fits " + std::to_string(size_bytes) + " bytes";
    return false;
}

namespace {

// A text field of the boot sector: its bytes, padded by the caller, no NUL.
void put_field(std::uint8_t* at, std::string_view text) {
    std::copy(text.begin(), text.end(), at);
}

} // namespace

// b must have room for kBootBytes. Clearing it first matters, as fields not written below are
// meant to read as zero.
void write_boot(const Geometry& g, std::uint32_t volume_id,
                const std::array<std::uint8_t, 11>& label, std::uint8_t* b) {
    std::memset(b, 0, kBootBytes);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    put_field(b + 3, "ZORVELT ");
    bytes::write_le16(b + 11, g.bytes_per_sector);
    b[13] = g.sectors_per_cluster;
    bytes::write_le16(b + 14, g.reserved_sectors);
    b[16] = g.fat_count;
    bytes::write_le16(b + 17, g.root_entries);
    // Only one of the two counts is set; the other stays zero, which is how parse_boot knows to
    // take the 32-bit one.
    if (g.total_sectors < 0x10000) {
        bytes::write_le16(b + 19, static_cast<std::uint16_t>(g.total_sectors));
    } else {
        bytes::write_le32(b + 32, g.total_sectors);
    }
    b[21] = g.media;
    bytes::write_le16(b + 22, g.fat_sectors);
    bytes::write_le16(b + 24, g.sectors_per_track);
    bytes::write_le16(b + 26, g.heads);
    b[36] = g.drive_number;
    // Marks the fields around it as present; without it parse_boot skips the drive number, label
    // and type text.
    b[38] = 0x29;
    bytes::write_le32(b + 39, volume_id);
    std::memcpy(b + 43, label.data(), label.size());
    put_field(b + 54, g.type == FatType::Fat12 ? "FAT12   " : "FAT16   ");
    // Not bootable: the jump lands on a halt loop.
    b[62] = 0xF4;
    // A short jump back by 3 from offset 65 returns to the halt at 62, the same place the opening
    // jump reaches with 2 + 0x3C.
    b[63] = 0xEB;
    b[64] = 0xFD;
    b[510] = 0x55;
    b[511] = 0xAA;
}

} // namespace terminal::fat
