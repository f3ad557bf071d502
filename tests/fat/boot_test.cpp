// Boot sectors: damaged ones are refused with a reason, and fresh volumes
// get the layout mkfs.fat gives a volume of that size.

#include "common/little_endian.h"
#include "fat/boot.h"
#include "fat/volume.h"
#include "image_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;

// Checks how boot sectors are read and written, using images from mkfs.fat as the reference.
// Refusal tests take a good image, overwrite a few header bytes and expect open_bytes to return
// null with a fitting message. Layout tests compare the header that layout_for and write_boot
// produce with the one mkfs.fat made for the same size. The last test formats whole images and has
// fsck.fat, mtools and the volume code itself read them back.
struct Damage {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> bytes; // written at offset, little-endian
    const char* reason;              // part of the message
};

TEST(FatBoot, DamagedBootSectorsAreRefusedWithTheirReason) {
    TempDir dir;
    const std::vector<std::uint8_t> good = read_bytes(make_image(dir.path(), 2048));
    const std::vector<Damage> cases = {
        {"zero bytes per sector", 11, {0x00, 0x00}, "bytes per sector (0)"},
        {"256 bytes per sector", 11, {0x00, 0x01}, "bytes per sector (256)"},
        {"1000 bytes per sector", 11, {0xE8, 0x03}, "bytes per sector (1000)"},
        {"8192 bytes per sector", 11, {0x00, 0x20}, "bytes per sector (8192)"},
        {"zero sectors per cluster", 13, {0}, "sectors per cluster (0)"},
        {"three sectors per cluster", 13, {3}, "sectors per cluster (3)"},
        {"no reserved sector", 14, {0, 0}, "reserves no sector"},
        {"no FAT", 16, {0}, "names no FAT"},
        {"FAT size zero", 22, {0, 0}, "FAT size is zero"},
        {"root with no entries", 17, {0, 0}, "root folder has no entries"},
        {"root entries that end inside a sector", 17, {0x08, 0x02}, "whole sectors"},
        {"no sectors", 19, {0, 0}, "sector count is zero"},
        {"more sectors than the image", 19, {0x01, 0x20}, "larger than its image"},
        {"FATs and root past the end", 14, {0x00, 0x10}, "no room for data"},
        {"FAT too small for its clusters", 22, {1, 0}, "too small for the"},
        {"FAT16 said of a FAT12 volume", 54, {'F', 'A', 'T', '1', '6'}, "says FAT16"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        std::vector<std::uint8_t> image = good;
        std::copy(d.bytes.begin(), d.bytes.end(), image.begin() + static_cast<long>(d.offset));
        const std::vector<std::uint8_t> before = image;
        std::string error;
        EXPECT_EQ(fat::Volume::open_bytes(image, {}, error), nullptr);
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        EXPECT_EQ(image, before); // nothing written to a volume it refuses
    }
}

TEST(FatBoot, Fat32AndTinyImagesAreRefusedClearly) {
    TempDir dir;
    std::vector<std::uint8_t> image = read_bytes(make_image(dir.path(), 2048));
    // A FAT32 parameter block: no root entries, no 16-bit FAT size, a 32-bit one.
    terminal::bytes::write_le16(image.data() + 17, 0);
    terminal::bytes::write_le16(image.data() + 22, 0);
    terminal::bytes::write_le32(image.data() + 36, 8);
    std::string error;
    EXPECT_EQ(fat::Volume::open_bytes(image, {}, error), nullptr);
    EXPECT_NE(error.find("FAT32"), std::string::npos) << error;

    // Shorter than one 512-byte sector, so there is no whole boot sector to read.
    std::vector<std::uint8_t> tiny(100, 0);
    EXPECT_EQ(fat::Volume::open_bytes(tiny, {}, error), nullptr);
    EXPECT_NE(error.find("too small"), std::string::npos) << error;
}

TEST(FatBoot, TooManyClustersForFat16IsCalledFat32) {
    std::vector<std::uint8_t> image;
    std::string error;
    ASSERT_TRUE(fat::format_bytes(image, 64U << 20U, "", error)) << error;
    // 64 MB are 131072 sectors, and FAT16 ends at 65524 clusters. The FAT was sized for larger
    // clusters and is now too small as well, but the message must name the cluster count.
    image[13] = 1; // one sector per cluster: about 130000 clusters
    EXPECT_EQ(fat::Volume::open_bytes(image, {}, error), nullptr);
    EXPECT_NE(error.find("makes it FAT32"), std::string::npos) << error;
}

// The fields mkfs.fat chooses for a size: parameter block, drive number,
// signature and type name (serial and label aside).
std::vector<std::uint8_t> layout_fields(const std::uint8_t* b) {
    // Copies 25 bytes from offset 11, then the drive number at 36, the signature at 38 and the
    // eight type name bytes from 54. Offset 37 and the serial and label at 39 to 53 are left out,
    // so the zero serial and blank label used for our sector don't matter.
    std::vector<std::uint8_t> out(b + 11, b + 36);
    out.push_back(b[36]);
    out.push_back(b[38]);
    out.insert(out.end(), b + 54, b + 62);
    return out;
}

TEST(FatBoot, FreshLayoutsAreTheOnesMkfsChooses) {
    TempDir dir;
    // Floppy sizes, the FAT12/FAT16 turn near 8 MB, the alignment from 4 MB,
    // sizes that are no whole track, and cluster growth up to 256 MB; from
    // 512 MB FAT16 as mkfs.fat -F 16 makes it (its own choice there is
    // FAT32), with more heads and clusters up to 32 KB, to just under 2 GB.
    const std::uint32_t sizes_kb[] = {64,      160,     360,     720,     1200,   1440,   2048,
                                      2072,    2880,    3432,    4096,    4104,   4128,   8192,
                                      8200,    8224,    16384,   20000,   32768,  65536,  131072,
                                      200000,  262144,  300000,  524287,  524288, 600000, 1032192,
                                      1048576, 1500000, 2000000, 2064384, 2095000};
    for (const std::uint32_t kb : sizes_kb) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        const std::vector<std::uint8_t> theirs =
            read_head(make_image(dir.path(), kb, kb >= 524288 ? "-F 16" : ""), 512);
        ASSERT_GE(theirs.size(), 512U);
        fat::Geometry g;
        std::string error;
        ASSERT_TRUE(fat::layout_for(std::uint64_t{kb} * 1024, g, error)) << error;
        std::uint8_t ours[512];
        std::array<std::uint8_t, 11> label{};
        label.fill(' ');
        fat::write_boot(g, 0, label, ours);
        EXPECT_EQ(layout_fields(ours), layout_fields(theirs.data()));
    }
    fat::Geometry g;
    std::string error;
    EXPECT_FALSE(fat::layout_for(std::uint64_t{2} << 30U, g, error));
    EXPECT_NE(error.find("FAT32"), std::string::npos);
    EXPECT_FALSE(fat::layout_for(32 * 1024, g, error));
}

TEST(FatBoot, FormattedImagesAreCleanAndCarryTheirLabel) {
    TempDir dir;
    // The largest, 1.5 GB of 32 KB clusters, is a sparse file: only its head is written.
    for (const std::uint32_t kb : {720U, 2048U, 16384U, 1500000U}) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        const fs::path image = dir.path() / "fresh.img";
        std::string error;
        ASSERT_TRUE(fat::format(image, std::uint64_t{kb} * 1024, "Card", error)) << error;
        EXPECT_EQ(fs::file_size(image), std::uint64_t{kb} * 1024);
        EXPECT_EQ(fsck_complaints(image), "");
        const Shell listing = mtools("mdir", image, "::");
        EXPECT_EQ(listing.status, 0) << listing.output;
        EXPECT_NE(listing.output.find("Volume in drive : is CARD"), std::string::npos)
            << listing.output;
        auto v = open_volume(image);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->label(), "CARD");
        EXPECT_EQ(v->type(), kb > 8192 ? fat::FatType::Fat16 : fat::FatType::Fat12);
        if (kb == 1500000U) {
            EXPECT_EQ(v->space().cluster_bytes, 32U * 1024U);
            struct stat st {};
            ASSERT_EQ(::stat(image.c_str(), &st), 0);
            EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512U, fs::file_size(image) / 100U)
                << "the data clusters are a hole of the file";
        }
        EXPECT_EQ(v->space().free_clusters, v->space().total_clusters);
    }
}

} // namespace
