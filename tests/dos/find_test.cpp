// Find first/next: wildcards in the 8.3 form and DOS attribute masks.

#include "store_fixture.h"

#include <vector>

namespace dos_test {
namespace {

// Collects the names in the order they are reported, so a comparison checks the order too. A
// search without a match ends with the same code as one that has run out, and gives an empty list;
// another error fails the test.
std::vector<std::string> find_all(terminal::DosMachine& dos, const char* pattern,
                                  std::uint8_t mask) {
    std::vector<std::string> names;
    platform::FindData data;
    std::uint16_t e = dos.find_first(pattern, mask, data);
    while (e == 0) {
        names.emplace_back(data.name);
        e = dos.find_next(data);
    }
    EXPECT_EQ(e, platform::dos_error::kNoMoreFiles);
    return names;
}

TEST_F(StoreTest, FindFirstNextHonoursPatternsAndMasks) {
    put("D:\\N.TXT", "n");
    put("D:\\H.TXT", "h");
    put("D:\\S.SYS", "s");
    put("D:\\R.TXT", "r");
    put("D:\\NOEXT", "x");
    ASSERT_EQ(dos().make_directory("D:\\SUB"), 0);
    // This file lies a level down and must not turn up in a search of the root.
    put("D:\\SUB\\IN.TXT", "i");
    ASSERT_EQ(dos().set_attributes("D:\\H.TXT", 0x02), 0);
    ASSERT_EQ(dos().set_attributes("D:\\S.SYS", 0x04), 0);
    ASSERT_EQ(dos().set_attributes("D:\\R.TXT", 0x01), 0);

    struct Row {
        const char* pattern;
        std::uint8_t mask;
        std::vector<std::string> names;
    };
    // The mask bits are 0x02 hidden, 0x04 system and 0x10 folder, so 0x16 asks for all three.
    // Names are expected in alphabetical order, not in the order N, H, S, R in which the files
    // were made.
    const Row rows[] = {
        // Read-only files are found with any mask; hidden, system and folders only on request.
        {"D:\\*.*", 0x00, {"N.TXT", "NOEXT", "R.TXT"}},
        {"D:\\*.*", 0x02, {"H.TXT", "N.TXT", "NOEXT", "R.TXT"}},
        {"D:\\*.*", 0x04, {"N.TXT", "NOEXT", "R.TXT", "S.SYS"}},
        {"D:\\*.*", 0x10, {"N.TXT", "NOEXT", "R.TXT", "SUB"}},
        {"D:\\*.*", 0x16, {"H.TXT", "N.TXT", "NOEXT", "R.TXT", "S.SYS", "SUB"}},
        {"D:\\*.TXT", 0x16, {"H.TXT", "N.TXT", "R.TXT"}},
        {"d:\\?.txt", 0x00, {"N.TXT", "R.TXT"}},
        {"D:\\N*.*", 0x00, {"N.TXT", "NOEXT"}},
        {"D:\\*", 0x10, {"NOEXT", "SUB"}}, // "*" alone is "*." : no extension
        {"D:\\NOEXT", 0x00, {"NOEXT"}},
        {"D:\\SUB\\*.*", 0x10, {".", "..", "IN.TXT"}},
        {"D:\\SUB\\*.*", 0x00, {"IN.TXT"}},
        {"D:\\*.DOC", 0x16, {}},
        {"D:\\*.*", 0x08, {}}, // no volume labels
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " mask " + std::to_string(row.mask));
        EXPECT_EQ(find_all(dos(), row.pattern, row.mask), row.names);
    }
    platform::FindData data;
    // A missing folder is a different error from a pattern that matches nothing.
    EXPECT_EQ(dos().find_first("D:\\NONE\\*.*", 0, data), platform::dos_error::kPathNotFound);
}

// Each search keeps its place in its own FindData, so running one to its end must not move the
// other.
TEST_F(StoreTest, FindReportsSizeAndDateAndSearchesInterleave) {
    put("D:\\A.TXT", "12345");
    put("D:\\B.TXT", "1");
    platform::FindData first;
    platform::FindData second;
    ASSERT_EQ(dos().find_first("D:\\*.TXT", 0, first), 0);
    ASSERT_EQ(dos().find_first("D:\\B.*", 0, second), 0);
    EXPECT_STREQ(first.name, "A.TXT");
    EXPECT_EQ(first.size, 5U);
    // The bits from 9 up count years since 1980; at least 40 shows that a real file time was
    // converted and not left at zero.
    EXPECT_GE(first.date >> 9, 2020 - 1980);
    EXPECT_STREQ(second.name, "B.TXT");
    EXPECT_EQ(dos().find_next(second), platform::dos_error::kNoMoreFiles);
    ASSERT_EQ(dos().find_next(first), 0);
    EXPECT_STREQ(first.name, "B.TXT");
    EXPECT_EQ(first.size, 1U);
    EXPECT_EQ(dos().find_next(first), platform::dos_error::kNoMoreFiles);
    // A block that no find_first has filled must end at once.
    platform::FindData blank;
    EXPECT_EQ(dos().find_next(blank), platform::dos_error::kNoMoreFiles);
}

} // namespace
} // namespace dos_test
