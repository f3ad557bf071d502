#include "core/sjis_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// "ソ" is 0x83 0x5C in Shift-JIS: its second byte is a backslash code.
const std::string kSo = "\x83\x5C";

TEST(SjisText, TrailBytesAreFoundFromTheStart) {
    const std::string text = "A" + kSo + "\\B";
    EXPECT_EQ(core::is_trail_byte(text.c_str(), 0), 0);
    EXPECT_EQ(core::is_trail_byte(text.c_str(), 1), 0);
    EXPECT_EQ(core::is_trail_byte(text.c_str(), 2), 1);
    EXPECT_EQ(core::is_trail_byte(text.c_str(), 3), 0);
}

TEST(SjisText, NameStartSkipsSecondBytes) {
    struct Row {
        std::string text;
        std::uint16_t expected;
    };
    const Row rows[] = {
        {"LHA.EXE", 0},
        {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", 16},
        {"D:\\" + kSo, 3},             // 0x5C of the double-byte character is no separator
        {"D:\\" + kSo + "\\X.EXE", 6}, // the real backslash after it is
        {"\\", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(core::name_start(row.text.c_str(), static_cast<std::uint16_t>(row.text.size())),
                  row.expected);
    }
}

TEST(SjisText, UpperCasingLeavesDoubleByteCharactersWhole) {
    // 0x82 0x61 is a full-width letter whose second byte is a lower-case "a".
    std::string text = "d:\\data\\\x82\x61x" + kSo + "y";
    core::upper_case(text.data());
    EXPECT_EQ(text, "D:\\DATA\\\x82\x61X" + kSo + "Y");

    char field[4] = {'a', 'b', '\x82', 'c'}; // no NUL, lead byte at the end
    core::upper_case_bounded(field, 4);
    EXPECT_EQ(std::string(field, 4), "AB\x82\x63");
}

} // namespace
