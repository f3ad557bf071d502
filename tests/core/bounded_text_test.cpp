/*
 * Checks the helpers that put text into fixed-size fields, and the byte helpers beside them. The
 * text tests write into a Framed buffer, compare the result and its length, then ask whether the
 * bytes around the destination survived. Sizes include the closing NUL, so a field of 5 holds four
 * characters.
 */
#include "core/bounded_text.h"
#include "core/little_endian.h"
#include "core/sjis_text.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A destination framed by guard bytes: a write past `size` shows at once.
struct Framed {
    // A character that none of the test texts contains, so a text byte or a NUL written over it is
    // noticed.
    static constexpr char kGuard = '#';
    // Four guard bytes, the destination and four more must fit, so size may be at most 24.
    std::array<char, 32> bytes{};
    std::size_t size;

    // The destination is filled too, so the zeroes expected behind a short text must have been
    // written by the call.
    explicit Framed(std::size_t size_) : size(size_) { bytes.fill(kGuard); }
    char* dest() { return bytes.data() + 4; }
    // Looks at four bytes on either side; a write landing farther away is not seen.
    bool guards_intact() const {
        for (std::size_t i = 0; i < 4; ++i) {
            if (bytes[i] != kGuard || bytes[4 + size + i] != kGuard) {
                return false;
            }
        }
        return true;
    }
};

TEST(BoundedText, CopyKeepsAtMostSizeLessOneAndZeroesTheRest) {
    struct Row {
        const char* source;
        std::size_t size;
        // Most bytes to take from the source, whatever the room; SIZE_MAX sets no limit.
        std::size_t limit;
        const char* kept;
    };
    const Row rows[] = {
        {"ABCD", 5, SIZE_MAX, "ABCD"},                              // exact fit with the NUL
        {"ABCDE", 5, SIZE_MAX, "ABCD"},                             // one byte too long
        {"ABCD", 8, 2, "AB"},                                       // the source's own limit
        {"", 4, SIZE_MAX, ""},          {nullptr, 4, SIZE_MAX, ""}, // a null text is empty
    };
    for (const Row& row : rows) {
        // A std::string must not be built from a null pointer, so the null row gets a printable
        // name.
        SCOPED_TRACE(std::string(row.source != nullptr ? row.source : "(null)") + " in " +
                     std::to_string(row.size));
        Framed f(row.size);
        EXPECT_EQ(core::copy_text(f.dest(), f.size, row.source, row.limit), std::strlen(row.kept));
        EXPECT_STREQ(f.dest(), row.kept);
        // Starts at the closing NUL and runs to the end of the field: for "AB" in 8 bytes,
        // positions 2 to 7.
        for (std::size_t i = std::strlen(row.kept); i < f.size; ++i) {
            EXPECT_EQ(f.dest()[i], '\0') << i;
        }
        EXPECT_TRUE(f.guards_intact());
    }
}

TEST(BoundedText, WholeCharCopyNeverSplitsADoubleByteCharacter) {
    // "Aア" with ア as 0x83 0x41: four bytes hold "A" and the pair, three only "A".
    const char source[] = "A\x83\x41";
    Framed four(4);
    EXPECT_EQ(core::copy_text_whole_chars(four.dest(), four.size, source), 3U);
    EXPECT_STREQ(four.dest(), source);
    Framed three(3);
    // Two bytes are free beside the NUL. Filling both would leave the lead byte 0x83 alone before
    // the NUL.
    EXPECT_EQ(core::copy_text_whole_chars(three.dest(), three.size, source), 1U);
    EXPECT_STREQ(three.dest(), "A");
    EXPECT_TRUE(four.guards_intact());
    EXPECT_TRUE(three.guards_intact());
}

TEST(BoundedText, AppendIsWholeOrNothing) {
    Framed f(6);
    // Append looks for the end of the existing text, and the fresh buffer holds only guard bytes
    // without a NUL.
    core::copy_text(f.dest(), f.size, "AB");
    EXPECT_EQ(core::append_text(f.dest(), f.size, "CDE"), 1); // exact fit
    EXPECT_STREQ(f.dest(), "ABCDE");
    EXPECT_EQ(core::append_text(f.dest(), f.size, "F"), 0); // one byte short
    EXPECT_STREQ(f.dest(), "ABCDE");
    // The field is full here, yet a null text adds nothing and so counts as a success.
    EXPECT_EQ(core::append_text(f.dest(), f.size, nullptr), 1);
    EXPECT_STREQ(f.dest(), "ABCDE");
    EXPECT_TRUE(f.guards_intact());
}

// The two fields touch, so a write that is too wide or misplaced spoils its neighbour. All four
// bytes of the 32-bit value have their high bit set, which would expose sign extension on reading.
TEST(LittleEndian, FieldsReadAndWriteLowByteFirst) {
    std::array<std::uint8_t, 6> bytes{};
    core::put_u16(bytes.data(), 0x1234);
    core::put_u32(bytes.data() + 2, 0xA1B2C3D4);
    const std::array<std::uint8_t, 6> expected{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(core::get_u16(bytes.data()), 0x1234);
    EXPECT_EQ(core::get_u32(bytes.data() + 2), 0xA1B2C3D4U);
}

// '`' and '{' are the codes just before 'a' and just after 'z', so a range that is off by one
// shows. 0xE0 can be the first byte of a double-byte character and must stay as it is.
TEST(UpperByte, OnlyAsciiLettersChange) {
    EXPECT_EQ(core::upper_byte('a'), 'A');
    EXPECT_EQ(core::upper_byte('z'), 'Z');
    EXPECT_EQ(core::upper_byte('A'), 'A');
    EXPECT_EQ(core::upper_byte('{'), '{');
    EXPECT_EQ(core::upper_byte('`'), '`');
    EXPECT_EQ(core::upper_byte('\xE0'), '\xE0');
}

} // namespace
