// Upper-casing as DOS does it: the letters a-z only, and in Shift-JIS text
// never the second byte of a double-byte character.

#include "common/ascii.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    std::string_view in;
    std::string_view ascii; // every byte folded
    std::string_view sjis;  // double-byte characters kept
};

TEST(Ascii, FoldsLettersOnlyAndKeepsDoubleByteCharacters) {
    // 0x82 0x61 is a double-byte character whose trail byte is "a"; 0xE9 is
    // a lead byte and lowercase in Latin-1, which must not matter.
    const Row rows[] = {
        {"lha.exe", "LHA.EXE", "LHA.EXE"},
        {"a-z{}@[`", "A-Z{}@[`", "A-Z{}@[`"},
        {"\x82\x61z", "\x82\x41Z", "\x82\x61Z"},
        {"x\x82", "X\x82", "X\x82"},
        {"\xE9\x61\x62", "\xE9\x41\x42", "\xE9\x61\x42"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.in));
        EXPECT_EQ(terminal::ascii_upper(row.in), row.ascii);
        EXPECT_EQ(terminal::sjis_upper(row.in), row.sjis);
    }
}

} // namespace
