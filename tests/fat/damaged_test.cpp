// Damaged FATs and folders: read as far as they are sound, never a hang,
// never a write through a broken chain or past the image.

#include "common/little_endian.h"
#include "fat/boot.h"
#include "fat/volume.h"
#include "image_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

class FatDamage : public ::testing::Test {
public: // the table's rows damage the image through these
    void SetUp() override {
        m_image.clear();
        std::string error;
        ASSERT_TRUE(fat::format_bytes(m_image, 2048 * 1024, "", error)) << error;
        ASSERT_TRUE(fat::parse_boot(m_image.data(), m_image.size(), m_g, error)) << error;
        std::string e2;
        auto v = fat::Volume::open_bytes(m_image, {}, e2);
        ASSERT_TRUE(v) << e2;
        ASSERT_EQ(put_file(*v, path({"FILE.TXT"}), pattern(5 * 2048, 1)), Error::None);
        ASSERT_EQ(v->make_directory(path({"SUB"})), Error::None);
        ASSERT_EQ(put_file(*v, path({"SUB", "IN.TXT"}), "inside"), Error::None);
        ASSERT_EQ(put_file(*v, path({"OTHER.TXT"}), pattern(2 * 2048, 2)), Error::None);
        EXPECT_TRUE(v->damage().empty());
        fat::Entry e;
        ASSERT_EQ(v->stat(path({"FILE.TXT"}), e), Error::None);
        m_file = e.cluster;
        ASSERT_EQ(v->stat(path({"SUB"}), e), Error::None);
        m_sub = e.cluster;
        ASSERT_EQ(v->stat(path({"OTHER.TXT"}), e), Error::None);
        m_other = e.cluster;
    }
    // Sets a FAT12 entry in both copies, or in the first only.
    void set_fat(std::uint32_t cluster, std::uint32_t value, bool first_only = false) {
        for (std::uint32_t copy = 0; copy < (first_only ? 1U : m_g.fat_count); ++copy) {
            std::uint8_t* p =
                m_image.data() + m_g.fat_offset + copy * m_g.fat_bytes + cluster * 3 / 2;
            std::uint16_t pair = terminal::bytes::read_le16(p);
            pair = (cluster & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                                      : static_cast<std::uint16_t>((pair & 0xF000) | value);
            terminal::bytes::write_le16(p, pair);
        }
    }
    // The root's entries: FILE.TXT, SUB, OTHER.TXT; SUB's: ., .., IN.TXT.
    std::uint8_t* root_entry(std::size_t slot) {
        return m_image.data() + m_g.root_offset + slot * 32;
    }
    std::uint8_t* sub_entry(std::size_t slot) {
        return m_image.data() + m_g.data_offset + std::size_t{m_sub - 2} * m_g.cluster_bytes +
               slot * 32;
    }
    std::unique_ptr<fat::Volume> mount() {
        std::string error;
        auto v = fat::Volume::open_bytes(m_image, {}, error);
        EXPECT_TRUE(v) << error;
        return v;
    }
    // fsck.fat's verdict on the image as it is now.
    std::string fsck_says() {
        TempDir dir;
        write_bytes(dir.path() / "card.img", m_image);
        return fsck_complaints(dir.path() / "card.img");
    }

    std::vector<std::uint8_t> m_image;
    fat::Geometry m_g;
    std::uint32_t m_file = 0;
    std::uint32_t m_sub = 0;
    std::uint32_t m_other = 0;
};

// Each kind of damage is found when the volume is mounted and named with
// the file it hurts; fsck.fat agrees that it is damage. The volume is then
// read-only: nothing at all is written, whatever is tried.
TEST_F(FatDamage, EachKindOfDamageIsNamedAndTheVolumeIsNeverWritten) {
    struct Row {
        const char* damage;
        std::function<void(FatDamage&)> make;
        const char* path;
        const char* what;
        const char* other;
    };
    const std::vector<Row> rows = {
        {"a file's chain loops back", [](FatDamage& t) { t.set_fat(t.m_file + 2, t.m_file); },
         "FILE.TXT", "its cluster chain loops", ""},
        {"a file's chain points past the last cluster",
         [](FatDamage& t) { t.set_fat(t.m_file + 2, 4000); }, "FILE.TXT",
         "its cluster chain leaves the volume", ""},
        {"a file's chain runs into a free cluster",
         [](FatDamage& t) { t.set_fat(t.m_file + 2, t.m_other + 20); }, "FILE.TXT",
         "its cluster chain runs into a free cluster", ""},
        {"a file's chain runs into a bad cluster",
         [](FatDamage& t) { t.set_fat(t.m_file + 2, 0xFF7); }, "FILE.TXT",
         "its cluster chain runs into a bad cluster", ""},
        {"a file's chain runs on into another's",
         [](FatDamage& t) { t.set_fat(t.m_file + 4, t.m_other); }, "OTHER.TXT",
         "its cluster chain runs into that of", "FILE.TXT"},
        {"a size beyond the chain",
         [](FatDamage& t) { terminal::bytes::write_le32(t.root_entry(0) + 28, 0xFFFFFFFF); },
         "FILE.TXT", "its cluster chain is shorter than its size", ""},
        {"a size without a chain",
         [](FatDamage& t) { terminal::bytes::write_le16(t.root_entry(0) + 26, 0); }, "FILE.TXT",
         "its cluster chain is shorter than its size", ""},
        {"only the first FAT copy lost a chain",
         [](FatDamage& t) {
             for (std::uint32_t c = t.m_file; c < t.m_file + 5; ++c) {
                 t.set_fat(c, 0, true);
             }
         },
         "", "its FAT copies differ from cluster 2 on", ""},
        {"a folder's chain points to itself", [](FatDamage& t) { t.set_fat(t.m_sub, t.m_sub); },
         "SUB", "its cluster chain loops", ""},
        {"a sub-folder names its own folder",
         [](FatDamage& t) {
             std::memcpy(t.sub_entry(3), "LOOP       ", 11);
             t.sub_entry(3)[11] = fat::attr::kDirectory;
             terminal::bytes::write_le16(t.sub_entry(3) + 26, static_cast<std::uint16_t>(t.m_sub));
         },
         "SUB\\LOOP", "it names a folder listed already", "SUB"},
        {"a sub-folder's first entry is not its own \".\"",
         [](FatDamage& t) { t.sub_entry(0)[0] = 'X'; }, "SUB",
         "its folder does not start with its own \".\" entry", ""},
        {"a root folder a sector longer than formatted (the data area moves)",
         [](FatDamage& t) {
             terminal::bytes::write_le16(t.m_image.data() + 17,
                                         static_cast<std::uint16_t>(t.m_g.root_entries + 16));
         },
         "SUB", "its folder does not start with its own \".\" entry", ""},
        {"a folder's cluster outside the volume",
         [](FatDamage& t) { terminal::bytes::write_le16(t.root_entry(1) + 26, 0xF00); }, "SUB",
         "its folder's cluster lies outside the volume", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.damage);
        SetUp();
        row.make(*this);
        EXPECT_NE(fsck_says(), "");
        const std::vector<std::uint8_t> damaged = m_image;
        auto v = mount();
        ASSERT_TRUE(v);
        // The first damage found is the row's (the lost chain is also
        // damage found after the copies differ).
        ASSERT_FALSE(v->damage().empty());
        EXPECT_EQ(v->damage()[0].path, row.path);
        EXPECT_EQ(v->damage()[0].what, row.what);
        EXPECT_EQ(v->damage()[0].other, row.other);
        EXPECT_EQ(v->damage().size(), std::string(row.path).empty() ? 2U : 1U);
        // Every way of writing is refused, on the damaged file and elsewhere.
        fat::FileId id = 0;
        EXPECT_EQ(v->create_file(path({"NEW.TXT"}), 0, id), Error::ReadOnly);
        EXPECT_EQ(v->open_file(path({"OTHER.TXT"}), true, id), Error::ReadOnly);
        EXPECT_EQ(v->remove(path({"OTHER.TXT"})), Error::ReadOnly);
        EXPECT_EQ(v->make_directory(path({"NEWDIR"})), Error::ReadOnly);
        EXPECT_EQ(v->rename(path({"OTHER.TXT"}), path({"O.TXT"})), Error::ReadOnly);
        EXPECT_EQ(v->set_attributes(path({"OTHER.TXT"}), 0), Error::ReadOnly);
        v.reset();
        EXPECT_EQ(m_image, damaged);
    }
}

// A read stops with an error where a file's data is gone, never with a
// short count that a reader would take for the file's end.
TEST_F(FatDamage, AReadThatReachesPastASoundChainFailsThere) {
    set_fat(m_file + 2, m_file); // three clusters of five sound, then a loop
    auto v = mount();
    ASSERT_TRUE(v);
    fat::FileId id = 0;
    ASSERT_EQ(v->open_file(path({"FILE.TXT"}), false, id), Error::None);
    std::vector<char> buffer(2048);
    std::string got;
    std::size_t done = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(v->read(id, buffer.data(), buffer.size(), done), Error::None);
        got.append(buffer.data(), done);
    }
    EXPECT_EQ(got, pattern(5 * 2048, 1).substr(0, 3 * 2048));
    EXPECT_EQ(v->read(id, buffer.data(), 1, done), Error::Damaged);
    EXPECT_EQ(done, 0U);
    // A read across the point fails whole too.
    ASSERT_EQ(v->seek(id, 3 * 2048 - 10), Error::None);
    EXPECT_EQ(v->read(id, buffer.data(), 20, done), Error::Damaged);
    EXPECT_EQ(done, 0U);
    EXPECT_EQ(v->close(id), Error::None);
}

// A folder named twice is walked once: the second entry is listed but
// never entered, so no walk of the tree can loop.
TEST_F(FatDamage, AFolderNamedByItsOwnSubFolderIsNeverEnteredAgain) {
    std::memcpy(sub_entry(3), "LOOP       ", 11);
    sub_entry(3)[11] = fat::attr::kDirectory;
    terminal::bytes::write_le16(sub_entry(3) + 26, static_cast<std::uint16_t>(m_sub));
    auto v = mount();
    ASSERT_TRUE(v);
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list(path({"SUB"}), list), Error::None);
    ASSERT_EQ(list.size(), 4U);
    EXPECT_EQ(list[3].name, "LOOP");
    EXPECT_EQ(v->list(path({"SUB", "LOOP"}), list), Error::Damaged);
    EXPECT_EQ(get_file(*v, path({"SUB", "LOOP", "IN.TXT"})), "<missing>");
    EXPECT_EQ(get_file(*v, path({"SUB", "IN.TXT"})), "inside");
}

// A boot sector whose FAT size is a sector or two off places the second copy
// (and the root folder) that far away: the copies then seem to differ, but
// what the volume takes for the second copy holds the real root folder's
// first sector. It is never made one with the first.
TEST_F(FatDamage, AFatTheBootSectorMisplacesIsNeverCopiedOverWhatLiesThere) {
    for (const int off_by : {1, 2}) {
        SCOPED_TRACE(off_by);
        SetUp();
        terminal::bytes::write_le16(m_image.data() + 22,
                                    static_cast<std::uint16_t>(m_g.fat_sectors + off_by));
        EXPECT_NE(fsck_says(), "");
        const std::vector<std::uint8_t> damaged = m_image;
        auto v = mount();
        ASSERT_TRUE(v);
        ASSERT_FALSE(v->damage().empty());
        EXPECT_EQ(v->damage()[0].what.rfind("its FAT copies differ", 0), 0U) << v->damage()[0].what;
        fat::FileId id = 0;
        EXPECT_EQ(v->create_file(path({"NEW.TXT"}), 0, id), Error::ReadOnly);
        v.reset();
        EXPECT_EQ(m_image, damaged);
    }
}

TEST_F(FatDamage, WhatLiesAfterTheEndMarkStaysHiddenWhenTheSlotIsTaken) {
    // Root slot 3 is the end mark; slot 4 holds a stray entry left by someone else.
    std::uint8_t* stray = m_image.data() + m_g.root_offset + 4 * 32;
    std::memcpy(stray, "GHOST   TXT", 11);
    auto v = mount();
    ASSERT_TRUE(v);
    ASSERT_EQ(put_file(*v, path({"NEW.TXT"}), "new"), Error::None);
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list({}, list), Error::None);
    ASSERT_EQ(list.size(), 4U);
    EXPECT_EQ(list[3].name, "NEW.TXT");
    fat::Entry e;
    EXPECT_EQ(v->stat(path({"GHOST.TXT"}), e), Error::NotFound);
}

} // namespace

namespace {

// A sparse image of a 32 GiB FAT16 card (4096-byte sectors, 512 KiB
// clusters) whose DATA folder's chain covers every cluster: a few hundred
// KB on the disk, claiming a folder of 32 GiB.
fs::path make_huge_card(const fs::path& dir) {
    const fs::path image = dir / "huge.img";
    constexpr std::uint32_t kSector = 4096;
    constexpr std::uint32_t kClusters = 65524;
    constexpr std::uint32_t kFatSectors = 32;
    constexpr std::uint32_t kRootSectors = 4; // 512 entries
    constexpr std::uint32_t kTotal = 1 + 2 * kFatSectors + kRootSectors + kClusters * 128;
    std::vector<std::uint8_t> boot(kSector, 0);
    boot[0] = 0xEB;
    boot[1] = 0x3C;
    boot[2] = 0x90;
    std::memcpy(boot.data() + 3, "MSWIN4.1", 8);
    terminal::bytes::write_le16(boot.data() + 11, kSector);
    boot[13] = 128;
    terminal::bytes::write_le16(boot.data() + 14, 1);
    boot[16] = 2;
    terminal::bytes::write_le16(boot.data() + 17, 512);
    boot[21] = 0xF8;
    terminal::bytes::write_le16(boot.data() + 22, kFatSectors);
    terminal::bytes::write_le32(boot.data() + 32, kTotal);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    std::vector<std::uint8_t> fat(std::size_t{kFatSectors} * kSector, 0);
    terminal::bytes::write_le16(fat.data(), 0xFFF8);
    terminal::bytes::write_le16(fat.data() + 2, 0xFFFF);
    for (std::uint32_t c = 2; c < kClusters + 2; ++c) {
        terminal::bytes::write_le16(
            fat.data() + c * 2, static_cast<std::uint16_t>(c + 1 < kClusters + 2 ? c + 1 : 0xFFFF));
    }
    std::vector<std::uint8_t> root(std::size_t{kRootSectors} * kSector, 0);
    std::memcpy(root.data(), "DATA       ", 11);
    root[11] = fat::attr::kDirectory;
    terminal::bytes::write_le16(root.data() + 26, 2);
    std::ofstream out(image, std::ios::binary);
    out.write(reinterpret_cast<const char*>(boot.data()),
              static_cast<std::streamsize>(boot.size()));
    for (int copy = 0; copy < 2; ++copy) {
        out.write(reinterpret_cast<const char*>(fat.data()),
                  static_cast<std::streamsize>(fat.size()));
    }
    out.write(reinterpret_cast<const char*>(root.data()),
              static_cast<std::streamsize>(root.size()));
    out.close();
    fs::resize_file(image, std::uint64_t{kTotal} * kSector);
    // DATA begins as every folder does: "." (itself) and ".." (the root).
    std::vector<std::uint8_t> dots(64, 0);
    std::memcpy(dots.data(), ".          ", 11);
    dots[11] = fat::attr::kDirectory;
    terminal::bytes::write_le16(dots.data() + 26, 2);
    std::memcpy(dots.data() + 32, "..         ", 11);
    dots[32 + 11] = fat::attr::kDirectory;
    std::fstream data(image, std::ios::binary | std::ios::in | std::ios::out);
    data.seekp(
        static_cast<std::streamoff>(std::uint64_t{1 + 2 * kFatSectors + kRootSectors} * kSector));
    data.write(reinterpret_cast<const char*>(dots.data()),
               static_cast<std::streamsize>(dots.size()));
    return image;
}

// What a volume claims never sizes what is read: the 32 GiB folder is
// named as damage and refused, the rest is listed, and nothing is written.
TEST(FatHugeCard, AFolderClaimingTheWholeCardIsRefusedNotRead) {
    TempDir dir;
    const fs::path image = make_huge_card(dir.path());
    const std::vector<std::uint8_t> head = read_head(image, 1 << 20);
    std::string error;
    auto v = fat::Volume::open(image, {}, error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->damage().size(), 1U);
    EXPECT_EQ(v->damage()[0].path, "DATA");
    EXPECT_EQ(v->damage()[0].what, "the folder holds more than 65,536 entries");
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list({}, list), Error::None);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(v->list(path({"DATA"}), list), Error::Damaged);
    fat::FileId id = 0;
    EXPECT_EQ(v->open_file(path({"DATA", "X.TXT"}), false, id), Error::Damaged);
    EXPECT_EQ(v->create_file(path({"NEW.TXT"}), 0, id), Error::ReadOnly);
    v.reset();
    EXPECT_EQ(read_head(image, 1 << 20), head);
}

} // namespace
