/*
 * Checks what core::keep_arguments leaves in core::process after a command line: the argument
 * count, the program's path, its folder and the linkage path. Each case starts from a reset tool
 * state, since core::process is global and outlives a single case.
 */
#include "core/process.h"
#include "shell/tool_reset.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using shell_test::sj;

struct ArgumentCase {
    const char* name;
    std::string program;
    std::string linkage; // empty: no second argument
    std::string program_path;
    // Keeps its closing backslash; empty when the path has no separator.
    std::string program_dir;
    std::string linkage_path;
};

// Upper-casing changes single-byte a-z only and steps over double-byte
// characters whole; "表" is 0x95 0x5C and "ツ" is 0x83 0x63 in Shift-JIS.
TEST(KeepArguments, PathsAreCutUpperCasedAndSplitShiftJisAware) {
    const std::string hyo = sj(u8"表");
    // The second byte 0x63 is also the letter c: upper-casing byte by byte would make it 0x43,
    // another character.
    const std::string tsu = sj(u8"ツ");
    ASSERT_EQ(hyo, "\x95\x5C");
    ASSERT_EQ(tsu, "\x83\x63");
    // 203 characters in all: the cut at 127 leaves "d:\" and 124 of the 200 letters.
    const std::string long_path = "d:\\" + std::string(200, 'p');
    const ArgumentCase cases[] = {
        {"program name only", "D:\\DATA\\ZORVELT\\ZORVELT.EXE", "",
         "D:\\DATA\\ZORVELT\\ZORVELT.EXE", "D:\\DATA\\ZORVELT\\", ""},
        {"no backslash gives an empty folder", "zorvelt.exe", "", "ZORVELT.EXE", "", ""},
        {"second byte 0x5C is no separator", "d:\\data\\" + hyo + "\\zorvelt.exe", "",
         "D:\\DATA\\" + hyo + "\\ZORVELT.EXE", "D:\\DATA\\" + hyo + "\\", ""},
        {"second byte 0x5C ends the text", "d:\\data" + hyo, "", "D:\\DATA" + hyo, "D:\\", ""},
        {"second byte like a letter stays", "d:\\" + tsu + "c\\x.exe", "",
         "D:\\" + tsu + "C\\X.EXE", "D:\\" + tsu + "C\\", ""},
        {"lower-case linkage path is held in capitals", "D:\\Z.EXE", "d:\\sys\\link.dat",
         "D:\\Z.EXE", "D:\\", "D:\\SYS\\LINK.DAT"},
        {"arguments past 127 characters are cut", long_path, long_path,
         "D:\\" + std::string(124, 'P'), "D:\\", "D:\\" + std::string(124, 'P')},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        shell::reset_tool_state();
        const char* argv[] = {c.program.c_str(), c.linkage.c_str(), nullptr};
        // argv holds a pointer to the linkage text even when it is empty, so the count of 1 is
        // what says there is no second argument.
        const int argc = c.linkage.empty() ? 1 : 2;
        core::keep_arguments(argc, argv);
        EXPECT_EQ(core::process.arg_count, argc);
        EXPECT_EQ(std::string(core::process.program_path), c.program_path);
        EXPECT_EQ(std::string(core::process.program_dir), c.program_dir);
        EXPECT_EQ(std::string(core::process.linkage_path), c.linkage_path);
    }
}

} // namespace
