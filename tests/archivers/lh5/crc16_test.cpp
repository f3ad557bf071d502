/*
 * Checks the CRC-16 against known values, then that a first piece's result, passed back in,
 * carries the sum over the second.
 */
#include "lh5/crc16.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace {

// The span borrows the characters, so they must outlive it, as string literals do.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc16, MatchesTheCheckValuesOfTheArcPolynomial) {
    // Published check values of CRC-16/ARC (0xA001 reflected, start 0).
    EXPECT_EQ(lh5::crc16(bytes("123456789")), 0xBB3D);
    EXPECT_EQ(lh5::crc16(bytes("")), 0x0000);
}

TEST(Crc16, GivesTheSameResultWhateverTheDataIsSplitInto) {
    std::vector<std::uint8_t> data(37);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 151 + 7);
    }
    const std::uint16_t whole = lh5::crc16(data);
    // Cuts 0 and 37 count too: an empty piece on either side must leave the result unchanged.
    for (std::size_t cut = 0; cut <= data.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::span<const std::uint8_t> all(data);
        EXPECT_EQ(lh5::crc16(all.subspan(cut), lh5::crc16(all.first(cut))), whole);
    }
}

} // namespace
