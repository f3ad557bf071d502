#include "lh5/header.h"
#include "lzh_reader.h"

#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LzhHeader, Level2NamesOfEveryLengthAroundThePaddedSizeReadBack) {
    // A level 2 header of 256 bytes gets a padding byte (a size with a low
    // byte of 0 would read as the end of the archive).
    for (std::size_t n : {1U, 100U, 216U, 217U, 218U, 473U}) {
        SCOPED_TRACE(n);
        const std::string name = std::string(n - 1, 'N') + "X";
        const Bytes data = {'a', 'b', 'c'};
        const auto members = lh5_test::read_archive(lh5_test::lh5_archive(data, name));
        ASSERT_TRUE(members.has_value());
        ASSERT_EQ(members->size(), 1U);
        EXPECT_EQ(members->front().name, name);
        EXPECT_EQ(members->front().data, data);
        EXPECT_EQ(members->front().mtime, 1700000000);
    }
}

TEST(LzhHeader, AFolderPartGoesIntoTheDirectoryExtensionOfLevel2) {
    const Bytes data = {'x'};
    const auto members = lh5_test::read_archive(lh5_test::lh5_archive(data, "DIR/SUB/FILE.TXT"));
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 1U);
    EXPECT_EQ(members->front().name, "DIR/SUB/FILE.TXT");
    EXPECT_EQ(members->front().data, data);
    lh5::MemberHeader h;
    h.level = 1;
    h.name = "DIR/FILE.TXT";
    Bytes out;
    EXPECT_FALSE(lh5::encode_header(h, out));
}

TEST(LzhHeader, Level1KeepsTheDosTimeStamp) {
    const Bytes data = {'h', 'e', 'l', 'l', 'o'};
    const auto members = lh5_test::read_archive(lh5_test::lh5_archive(data, "HELLO.TXT", 1));
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 1U);
    EXPECT_EQ(members->front().name, "HELLO.TXT");
    EXPECT_EQ(members->front().data, data);
    // 2024-11-14 22:13:20 local time, as the helper stamps it.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 10;
    tm.tm_mday = 14;
    tm.tm_hour = 22;
    tm.tm_min = 13;
    tm.tm_sec = 20;
    tm.tm_isdst = -1;
    EXPECT_EQ(members->front().mtime, std::mktime(&tm));
}

TEST(LzhHeader, RefusesWhatTheLevelCannotCarry) {
    struct Row {
        std::uint8_t level;
        std::size_t name_length;
    };
    const Row rows[] = {{1, 231}, {1, 0}, {2, 0}, {0, 8}, {3, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.level} << " " << r.name_length);
        const std::string name(r.name_length, 'A');
        lh5::MemberHeader h;
        h.level = r.level;
        h.name = name;
        Bytes out = {0x55};
        EXPECT_FALSE(lh5::encode_header(h, out));
        EXPECT_EQ(out, Bytes{0x55});
    }
}

TEST(LzhHeader, Level2HeaderCarriesItsOwnCrc) {
    Bytes archive = lh5_test::lh5_archive({'a', 'b', 'c'}, "ABC.TXT");
    ASSERT_TRUE(lh5_test::read_archive(archive).has_value());
    archive[35] ^= 0x01; // a byte of the name extension
    EXPECT_FALSE(lh5_test::read_archive(archive).has_value());
}

} // namespace
