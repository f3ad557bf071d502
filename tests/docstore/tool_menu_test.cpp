// The tool-menu file D:\SYS\FIL_TOOL.SYS.

#include "docstore/tool_menu.h"
#include "store_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

constexpr const char* kModule = "D:\\DATA\\ZORVELT\\ZORVELT.EXE";

ToolMenuEntry entry_of(std::uint16_t kind, const char* module, const char* title = "T") {
    ToolMenuEntry e;
    e.kind = kind;
    std::strcpy(e.title, title);
    std::strcpy(e.tool_name, "N");
    std::strcpy(e.module_path, module);
    std::strcpy(e.label, "L");
    return e;
}

class ToolMenuTest : public StoreTest {
protected:
    fs::path file() const { return host("D/SYS/FIL_TOOL.SYS"); }
    void write_entries(std::uint16_t count, const std::vector<std::string>& entries) {
        std::string bytes = u16le(count);
        for (const std::string& e : entries) {
            bytes += e;
        }
        write_file(file(), bytes);
    }
};

TEST_F(ToolMenuTest, TheFirstRegistrationMakesA129ByteFile) {
    const ToolMenuEntry e = entry_of(1, kModule, "Freeze");
    EXPECT_EQ(add_tool_entry(&e), 0);
    EXPECT_EQ(read_file(file()), u16le(1) + tool_entry(1, kModule, "Freeze"));
    EXPECT_EQ(find_tool_entry(kModule, 1), 0);
    EXPECT_EQ(find_tool_entry(kModule, 2), store_code::kMissing);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(ToolMenuTest, TheSameModuleAndKindIsReplacedInAnyLetterCase) {
    write_entries(2, {tool_entry(1, kModule, "Old"), tool_entry(2, kModule, "Melt")});
    const ToolMenuEntry e = entry_of(1, "d:\\data\\zorvelt\\zorvelt.exe", "New");
    EXPECT_EQ(add_tool_entry(&e), 0);
    EXPECT_EQ(read_file(file()), u16le(2) + tool_entry(1, "d:\\data\\zorvelt\\zorvelt.exe", "New") +
                                     tool_entry(2, kModule, "Melt"));
}

TEST_F(ToolMenuTest, FiveEntriesAreTheLimit) {
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(tool_entry(1, "M" + std::to_string(i)));
    }
    write_entries(5, five);
    const std::string before = read_file(file());
    const ToolMenuEntry sixth = entry_of(1, kModule);
    EXPECT_EQ(add_tool_entry(&sixth), store_code::kToolMenuFull);
    EXPECT_EQ(read_file(file()), before);
    const ToolMenuEntry again = entry_of(1, "M3", "Re");
    EXPECT_EQ(add_tool_entry(&again), 0);
    five[3] = tool_entry(1, "M3", "Re");
    std::string expected = u16le(5);
    for (const std::string& e : five) {
        expected += e;
    }
    EXPECT_EQ(read_file(file()), expected);
}

TEST_F(ToolMenuTest, RemovingMovesTheLaterEntriesUp) {
    write_entries(3, {tool_entry(1, kModule), tool_entry(2, kModule), tool_entry(1, "OTHER")});
    EXPECT_EQ(remove_tool_entry("d:\\DATA\\ZORVELT\\ZORVELT.EXE", 1), 0);
    EXPECT_EQ(read_file(file()), u16le(2) + tool_entry(2, kModule) + tool_entry(1, "OTHER"));
    EXPECT_EQ(remove_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_EQ(remove_tool_entry(kModule, 2), 0);
    EXPECT_EQ(remove_tool_entry("OTHER", 1), 0);
    // The last removal leaves a file of 2 bytes; the next look-up deletes it.
    EXPECT_EQ(read_file(file()), u16le(0));
    EXPECT_EQ(find_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(remove_tool_entry(kModule, 1), store_code::kMissing);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(ToolMenuTest, AFullMainUnitRefusesTheFirstRegistration) {
    dos().fill_drive('D', 0);
    const ToolMenuEntry e = entry_of(1, kModule);
    EXPECT_EQ(add_tool_entry(&e), store_code::kNoSpace);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(ToolMenuTest, ACountAboveFiveIsTakenAsFive) {
    std::vector<std::string> entries;
    for (int i = 0; i < 5; ++i) {
        entries.push_back(tool_entry(1, "M" + std::to_string(i)));
    }
    write_entries(900, entries);
    EXPECT_EQ(find_tool_entry("M4", 1), 0);
    EXPECT_EQ(remove_tool_entry("M0", 1), 0);
    EXPECT_EQ(read_file(file()).size(), 2U + 4 * 127);
}

TEST_F(ToolMenuTest, ALongModulePathIsComparedWithinItsField) {
    // The field keeps the first 64 bytes, without NUL; the whole path finds it.
    const std::string path = "D:\\" + std::string(70, 'P') + "\\ZORVELT.EXE";
    write_entries(1, {tool_entry(1, path)});
    EXPECT_EQ(find_tool_entry(path.c_str(), 1), 0);
    EXPECT_EQ(find_tool_entry(path.substr(0, 63).c_str(), 1), store_code::kMissing);
}

} // namespace
} // namespace docstore_test
