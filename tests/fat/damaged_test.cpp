// Damaged FATs and folders: read as far as they are sound, never a hang,
// never a write through a broken chain or past the image.

#include "common/little_endian.h"
#include "fat/boot.h"
#include "fat/volume.h"
#include "image_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

// Mounts volumes whose FAT or folder entries were damaged by hand and checks what can still be
// read and what is refused. SetUp formats an image in memory and puts FILE.TXT and the folder SUB
// with IN.TXT on it, keeping their first clusters and the geometry. A test then edits the bytes of
// m_image, through set_fat or directly, and calls mount() afterwards. The volume works on m_image
// itself, so the tests can also look there for unwanted writes.
class FatDamage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fat::format_bytes(m_image, 2048 * 1024, "", error)) << error;
        ASSERT_TRUE(fat::parse_boot(m_image.data(), m_image.size(), m_g, error)) << error;
        std::string e2;
        auto v = fat::Volume::open_bytes(m_image, {}, e2);
        ASSERT_TRUE(v) << e2;
        // The order matters: with no label, FILE.TXT takes root slot 0 and SUB slot 1, which later
        // tests rely on. The file fills five clusters of 2048 bytes, m_file to m_file + 4.
        ASSERT_EQ(put_file(*v, path({"FILE.TXT"}), pattern(5 * 2048, 1)), Error::None);
        ASSERT_EQ(v->make_directory(path({"SUB"})), Error::None);
        ASSERT_EQ(put_file(*v, path({"SUB", "IN.TXT"}), "inside"), Error::None);
        fat::Entry e;
        ASSERT_EQ(v->stat(path({"FILE.TXT"}), e), Error::None);
        m_file = e.cluster;
        ASSERT_EQ(v->stat(path({"SUB"}), e), Error::None);
        m_sub = e.cluster;
    }
    // Sets a FAT12 entry in both copies.
    void set_fat(std::uint32_t cluster, std::uint32_t value) {
        for (std::uint32_t copy = 0; copy < m_g.fat_count; ++copy) {
            std::uint8_t* p =
                m_image.data() + m_g.fat_offset + copy * m_g.fat_bytes + cluster * 3 / 2;
            std::uint16_t pair = terminal::bytes::read_le16(p);
            // Two 12-bit entries share three bytes. Cluster 5 starts at byte 7 and owns the upper
            // 12 bits of the pair, so the low four bits, part of cluster 4, are kept. Cluster 4
            // starts at byte 6 and owns the lower 12. The value must not exceed 0xFFF, or it would
            // spill into the neighbour.
            pair = (cluster & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                                      : static_cast<std::uint16_t>((pair & 0xF000) | value);
            terminal::bytes::write_le16(p, pair);
        }
    }
    std::unique_ptr<fat::Volume> mount() {
        std::string error;
        auto v = fat::Volume::open_bytes(m_image, {}, error);
        // ASSERT can't be used in a function that returns a value, so callers check for null
        // themselves.
        EXPECT_TRUE(v) << error;
        return v;
    }

    std::vector<std::uint8_t> m_image;
    fat::Geometry m_g;
    std::uint32_t m_file = 0;
    std::uint32_t m_sub = 0;
};

TEST_F(FatDamage, ChainsThatLoopOrLeaveTheVolumeAreReadAsFarAsSound) {
    struct Case {
        const char* what;
        std::uint32_t value; // of the file's third cluster
    };
    for (const Case c : {Case{"loops back", 0}, Case{"points past the last cluster", 4000},
                         Case{"runs into a free cluster", 1}, Case{"is marked bad", 0xFF7}}) {
        SCOPED_TRACE(c.what);
        // Builds the image anew, so that each case damages an intact volume.
        SetUp();
        // 0 and 1 stand for targets known only at run time: the file's first cluster, and one
        // beyond the few that SetUp used. Other values go into the FAT as they are.
        const std::uint32_t target = c.value == 0 ? m_file : c.value == 1 ? m_file + 10 : c.value;
        set_fat(m_file + 2, target);
        const std::vector<std::uint8_t> damaged = m_image;
        auto v = mount();
        ASSERT_TRUE(v);
        fat::FileId id = 0;
        ASSERT_EQ(v->open_file(path({"FILE.TXT"}), true, id), Error::None);
        std::vector<char> buffer(20000);
        std::size_t done = 0;
        EXPECT_EQ(v->read(id, buffer.data(), buffer.size(), done), Error::None);
        // The three clusters before the break, 6144 bytes, are delivered without an error; only
        // the next read reports the damage.
        EXPECT_EQ(std::string(buffer.data(), done), pattern(5 * 2048, 1).substr(0, 3 * 2048));
        EXPECT_EQ(v->read(id, buffer.data(), buffer.size(), done), Error::Damaged);
        EXPECT_EQ(v->write(id, "x", 1, done), Error::Damaged);
        EXPECT_EQ(v->set_length(id, 1), Error::Damaged);
        EXPECT_EQ(v->close(id), Error::None);
        // Unmounted before the comparison, so that a write made on closing would show up too.
        v.reset();
        EXPECT_EQ(m_image, damaged); // nothing written through the broken chain
    }
}

TEST_F(FatDamage, AFolderWhoseClustersLoopEndsWhereItLoops) {
    set_fat(m_sub, m_sub); // the folder's only cluster points to itself
    auto v = mount();
    ASSERT_TRUE(v);
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list(path({"SUB"}), list), Error::None);
    // The entries are ".", ".." and IN.TXT, each listed once despite the loop.
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(get_file(*v, path({"SUB", "IN.TXT"})), "inside");
    // Filling it needs it to grow, which a looping chain cannot do.
    Error last = Error::None;
    // A cluster of 2048 bytes has 64 slots of 32 bytes. Three are taken, so 61 empty files fit and
    // the 62nd needs a new cluster. The limit of 80 ends the loop if no error comes.
    for (int i = 0; i < 80 && last == Error::None; ++i) {
        last = put_file(*v, path({"SUB", ("N" + std::to_string(i)).c_str()}), "");
    }
    EXPECT_EQ(last, Error::Damaged);
}

TEST_F(FatDamage, EntriesPointingOutsideTheVolumeAreRefused) {
    // SUB's entry (root slot 1) names a cluster past the end.
    terminal::bytes::write_le16(m_image.data() + m_g.root_offset + 32 + 26, 0xF00);
    // FILE.TXT's entry (slot 0) claims far more than its chain.
    terminal::bytes::write_le32(m_image.data() + m_g.root_offset + 28, 0x7FFFFFFF);
    auto v = mount();
    ASSERT_TRUE(v);
    std::vector<fat::Entry> list;
    EXPECT_EQ(v->list(path({"SUB"}), list), Error::Damaged);
    fat::FileId id = 0;
    EXPECT_EQ(put_file(*v, path({"SUB", "X.TXT"}), "x"), Error::Damaged);
    EXPECT_EQ(v->remove_directory(path({"SUB"})), Error::Damaged);
    ASSERT_EQ(v->open_file(path({"FILE.TXT"}), false, id), Error::None);
    std::string all;
    std::vector<char> buffer(4096);
    std::size_t done = 0;
    // Stops at an error or at the end of the data; either will do, as long as the five real
    // clusters came out first.
    while (v->read(id, buffer.data(), buffer.size(), done) == Error::None && done > 0) {
        all.append(buffer.data(), done);
    }
    EXPECT_EQ(all, pattern(5 * 2048, 1));
    EXPECT_EQ(v->close(id), Error::None);
}

TEST_F(FatDamage, WhatLiesAfterTheEndMarkStaysHiddenWhenTheSlotIsTaken) {
    // Root slot 2 is the end mark; slot 3 holds a stray entry left by someone else.
    std::uint8_t* stray = m_image.data() + m_g.root_offset + 3 * 32;
    // Folder entries store names as 8 + 3 characters padded with spaces, without a dot.
    std::memcpy(stray, "GHOST   TXT", 11);
    auto v = mount();
    ASSERT_TRUE(v);
    ASSERT_EQ(put_file(*v, path({"NEW.TXT"}), "new"), Error::None);
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list({}, list), Error::None);
    // FILE.TXT, SUB and NEW.TXT. The new file takes the slot of the end mark, so the mark has to
    // move on to slot 3, or GHOST.TXT would appear.
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[2].name, "NEW.TXT");
    fat::Entry e;
    EXPECT_EQ(v->stat(path({"GHOST.TXT"}), e), Error::NotFound);
}

} // namespace
