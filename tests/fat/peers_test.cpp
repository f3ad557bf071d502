// What other systems leave on a card: files and folders mtools wrote (with
// long names), labels from mkfs.fat, Shift-JIS names checked as the bytes
// of their entries in the image.

#include "fat/boot.h"
#include "fat/volume.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

// The 32-byte root entries of an image, as stored.
std::vector<std::array<std::uint8_t, 32>> root_entries(const fs::path& image) {
    const std::vector<std::uint8_t> bytes = read_bytes(image);
    fat::Geometry g;
    std::string error;
    EXPECT_TRUE(fat::parse_boot(bytes.data(), bytes.size(), g, error)) << error;
    std::vector<std::array<std::uint8_t, 32>> out;
    // Entry i sits at root_offset + i * 32, so entry 3 begins 96 bytes into the root folder.
    for (std::size_t i = 0; i < g.root_entries; ++i) {
        std::array<std::uint8_t, 32> e{};
        std::copy_n(bytes.begin() + static_cast<long>(g.root_offset + i * 32), 32, e.begin());
        // A first byte of 0 marks the end of the entries in use. Deleted entries (0xE5) and
        // long-name parts are kept, so an index into the result counts them too.
        if (e[0] == 0) {
            break;
        }
        out.push_back(e);
    }
    return out;
}

// Eight bytes of name and three of extension, padded with spaces and stored without a dot. The
// length is given because no zero byte ends them.
std::string name_of(const std::array<std::uint8_t, 32>& e) {
    return std::string(reinterpret_cast<const char*>(e.data()), 11);
}

class FatPeers : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        // The label takes a root entry of its own, so PEERCARD comes first in the lists below and
        // the files start at index 1.
        m_image = make_image(m_dir.path(), GetParam(), "-n PEERCARD");
        m_host = m_dir.path() / "host";
        fs::create_directories(m_host);
    }
    // Runs after the test body, whose volumes are closed by then, and before m_dir takes the
    // folder away.
    void TearDown() override { EXPECT_EQ(fsck_complaints(m_image), ""); }
    // The host file is the same "f" for each call; the name on the card comes from dos_path alone.
    // A failed ASSERT here leaves this helper, not the test that called it.
    void mcopy_in(const std::string& content, const std::string& dos_path) {
        const fs::path file = m_host / "f";
        write_bytes(file, std::vector<std::uint8_t>(content.begin(), content.end()));
        const Shell r = mtools("mcopy -o", m_image, quoted(file) + " '::" + dos_path + "'");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    TempDir m_dir;
    fs::path m_image;
    fs::path m_host;
};

TEST_P(FatPeers, WhatMtoolsWroteReadsBackHere) {
    const std::string doc = pattern(33333, 5);
    mcopy_in(doc, "REPORT.DOC");
    // mcopy gives this file the short name ALONGF~1.TXT: capitals, spaces dropped, six letters and
    // a number. That is the name the volume lists and opens it by.
    mcopy_in("long one", "A long file name.txt");
    ASSERT_EQ(mtools("mmd", m_image, "::SUB").status, 0);
    mcopy_in("deep", "SUB/INNER.TXT");
    auto v = open_volume(m_image);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->label(), "PEERCARD");
    EXPECT_EQ(get_file(*v, path({"REPORT.DOC"})), doc);
    EXPECT_EQ(get_file(*v, path({"SUB", "inner.txt"})), "deep");
    std::vector<fat::Entry> list;
    ASSERT_EQ(v->list({}, list), Error::None);
    std::vector<std::string> names;
    bool long_name = false;
    for (const fat::Entry& e : list) {
        names.push_back(e.name);
        if (e.name == "ALONGF~1.TXT") {
            long_name = e.long_name;
            EXPECT_EQ(get_file(*v, path({"ALONGF~1.TXT"})), "long one");
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"PEERCARD", "REPORT.DOC", "ALONGF~1.TXT", "SUB"}));
    EXPECT_TRUE(long_name);
}

TEST_P(FatPeers, LongNamesStayWithTheirFileAndGoWithIt) {
    mcopy_in("kept", "Kept long name.txt");
    mcopy_in("gone", "Removed long name.txt");
    mcopy_in("moved", "Renamed long name.txt");
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        // Work around the file that stays: its long name must survive.
        ASSERT_EQ(put_file(*v, path({"NEW.TXT"}), "new"), Error::None);
        // The volume is asked by the short names mcopy gave: "Removed long name.txt" became
        // REMOVE~1.TXT.
        ASSERT_EQ(v->remove(path({"REMOVE~1.TXT"})), Error::None);
        ASSERT_EQ(v->rename(path({"RENAME~1.TXT"}), path({"SHORT.TXT"})), Error::None);
    }
    const Shell listing = mtools("mdir", m_image, "::");
    EXPECT_NE(listing.output.find("Kept long name.txt"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("Removed long name.txt"), std::string::npos) << listing.output;
    EXPECT_EQ(listing.output.find("Renamed long name.txt"), std::string::npos) << listing.output;
    EXPECT_EQ(mtools_read(m_image, "Kept long name.txt"), "kept");
    EXPECT_EQ(mtools_read(m_image, "SHORT.TXT"), "moved");
    // Every entry of the removed file, long-name parts included, reads as deleted.
    int live_long_parts = 0;
    for (const auto& e : root_entries(m_image)) {
        if (e[0] != 0xE5 && e[11] == 0x0F) {
            ++live_long_parts;
        }
    }
    // 18 characters at 13 to a part make two. A part left live by the removed or the renamed file
    // would raise the count.
    EXPECT_EQ(live_long_parts, 2); // "Kept long name.txt" takes two parts
}

TEST_P(FatPeers, ShiftJisNamesAreStoredAsTheirBytes) {
    // 「日本語.TXT」 and 「蟹.TXT」 (0xE5 0x49: a lead byte that marks a deleted entry).
    const std::string japanese = "\x93\xfa\x96\x7b\x8c\xea.TXT";
    // A hex escape takes in the hex digits that follow it, and the dot ends it here. A letter from
    // A to F right after it would change the byte.
    const std::string crab = "\xe5\x49.TXT";
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        ASSERT_EQ(put_file(*v, path({japanese.c_str()}), "nihongo"), Error::None);
        ASSERT_EQ(put_file(*v, path({crab.c_str()}), "kani"), Error::None);
        ASSERT_EQ(v->make_directory(path({"\x8e\x8e\x8c\xb1"})), Error::None); // 試験
        std::vector<fat::Entry> list;
        ASSERT_EQ(v->list({}, list), Error::None);
        ASSERT_EQ(list.size(), 4U);
        EXPECT_EQ(list[1].name, japanese);
        EXPECT_EQ(list[2].name, crab); // given back as 0xE5
        // In the image 0xE5 as the first byte would mark the entry deleted, so 0x05 is stored in
        // its place.
        EXPECT_EQ(list[2].raw[0], 0x05);
        EXPECT_EQ(get_file(*v, path({"\xe5\x49.txt"})), "kani");
    }
    const auto entries = root_entries(m_image);
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(name_of(entries[1]), "\x93\xfa\x96\x7b\x8c\xea  TXT");
    EXPECT_EQ(name_of(entries[2]), "\x05\x49      TXT");
    EXPECT_EQ(name_of(entries[3]), "\x8e\x8e\x8c\xb1       ");
    // mtools sees the two files and the folder.
    const Shell listing = mtools("mdir", m_image, "-b ::");
    // With -b there is one line for each path and none for the label, so two files and a folder
    // make three.
    EXPECT_EQ(std::count(listing.output.begin(), listing.output.end(), '\n'), 3) << listing.output;
}

// type_name calls sizes over 8192 Fat16, so these two get different names; gtest does not accept
// two instances with the same name.
INSTANTIATE_TEST_SUITE_P(Fat12AndFat16, FatPeers, ::testing::Values(2048U, 16384U), type_name);

} // namespace
