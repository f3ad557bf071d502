// Little-endian fields: low byte first, and every byte of the value kept
// (a sign or a high bit in any byte must not leak into its neighbours).

#include "common/little_endian.h"

#include <array>
#include <gtest/gtest.h>

namespace {

using namespace terminal::bytes;

TEST(LittleEndian, WritesLowByteFirstAndReadsBack) {
    std::array<std::uint8_t, 6> buffer{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    write_le16(buffer.data() + 1, 0x80FF);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0xEE, 0xFF, 0x80, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(read_le16(buffer.data() + 1), 0x80FF);

    write_le32(buffer.data() + 1, 0xFE8001FFU);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0xEE, 0xFF, 0x01, 0x80, 0xFE, 0xEE}));
    EXPECT_EQ(read_le32(buffer.data() + 1), 0xFE8001FFU);
}

TEST(LittleEndian, ReadsSixtyFourBitsLowWordFirst) {
    const std::array<std::uint8_t, 9> b{0xEE, 0xFF, 0x01, 0x80, 0xFE, 0x7F, 0x00, 0x81, 0xC0};
    EXPECT_EQ(read_le64(b.data() + 1), 0xC081007FFE8001FFULL);
}

TEST(LittleEndian, AppendsAtTheEnd) {
    std::vector<std::uint8_t> out{0x01};
    append_le16(out, 0x1234);
    append_le32(out, 0x89ABCDEFU);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x01, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}));
}

} // namespace
