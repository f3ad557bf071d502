#include "archivers/member_names.h"
#include "archivers/uucode.h"
#include "docstore/store.h"

#include <gtest/gtest.h>

namespace {

using terminal::archivers::NameVerdict;

TEST(MemberNames, PathsAreCheckedAndEachElementBecomesADosName) {
    struct Row {
        const char* path; // UTF-8, as the archive library hands it over
        NameVerdict verdict;
        std::vector<std::string> folders;
        const char* name;
        bool changed;
    };
    const Row rows[] = {
        {"readme.txt", NameVerdict::Ok, {}, "README.TXT", false},
        {"sub/dir/file.c", NameVerdict::Ok, {"SUB", "DIR"}, "FILE.C", false},
        {"sub\\file.c", NameVerdict::Ok, {"SUB"}, "FILE.C", false},
        {"./a/./b.txt", NameVerdict::Ok, {"A"}, "B.TXT", false},
        {"a//b.txt", NameVerdict::Ok, {"A"}, "B.TXT", false},
        {"Long Folder Name/x.markdown", NameVerdict::Ok, {"LONG_FOL"}, "X.MAR", true},
        {".profile", NameVerdict::Ok, {}, "PROFILE", true},
        {"a.b.c", NameVerdict::Ok, {}, "A_B.C", true},
        {"x|y?.t*t", NameVerdict::Ok, {}, "X_Y_.T_T", true},
        {"/etc/passwd", NameVerdict::Absolute, {}, "", false},
        {"\\x.txt", NameVerdict::Absolute, {}, "", false},
        {"C:x.txt", NameVerdict::Drive, {}, "", false},
        {"../x.txt", NameVerdict::Climbs, {}, "", false},
        {"a/../../x.txt", NameVerdict::Climbs, {}, "", false},
        {"dev/con.txt", NameVerdict::Device, {}, "", false},
        {"LPT3/x", NameVerdict::Device, {}, "", false},
        {"COM5", NameVerdict::Ok, {}, "COM5", false},
        {"", NameVerdict::Empty, {}, "", false},
        {"./", NameVerdict::Empty, {}, "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const auto m = terminal::archivers::map_member_path(r.path);
        EXPECT_EQ(m.verdict, r.verdict);
        if (r.verdict == NameVerdict::Ok) {
            EXPECT_EQ(m.folders, r.folders);
            EXPECT_EQ(m.name, r.name);
            EXPECT_EQ(m.changed, r.changed);
        }
    }
}

TEST(MemberNames, DoubleByteCharactersAreKeptWholeAndCutOnlyBetweenCharacters) {
    struct Row {
        std::string sjis;
        std::string dos;
    };
    // 0x83 0x5C and 0x95 0x5C end in the byte of a backslash; 0x83 0x41 in "A".
    const Row rows[] = {
        {"\x83\x5C\x95\x5C\x83\x41.TXT", "\x83\x5C\x95\x5C\x83\x41.TXT"},
        {"\x83\x41\x83\x41\x83\x41\x83\x41\x83\x41.TXT", "\x83\x41\x83\x41\x83\x41\x83\x41.TXT"},
        {"abcdefg\x83\x41.TXT", "ABCDEFG.TXT"}, // the character would straddle the 8th byte
        {"\x83", "_"},                          // a lead byte without its trail
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dos);
        bool changed = false;
        EXPECT_EQ(terminal::archivers::dos_short_name(r.sjis, changed), r.dos);
    }
}

// The extractors keep their own list of the store's names (the terminal
// never includes the tool); it must say what the store says, name by name.
TEST(MemberNames, TheStoresOwnNamesAreTheOnesTheStoreReserves) {
    std::vector<std::string> names = {
        "DIRINFO.SYS", "dirinfo.sys", "DiRiNfO.SyS", "DATAINFO.SYS", "ADRINFO.SYS", "CONTRL.FIL",
        "contrl.fil", "CONTROL.FIL", "DIRINFO.SY", "DIRINFO", "DIRINFO.SYX", "XDIRINFO.SYS",
        "A.ADR", "readme.adr", "A.ADRX", "A.AD", "ADR", ".ADR", "ADR.TXT", "A.B.ADR", "^WTEMP",
        "^wtemp", "^W", "^", "W^TEMP", "^X", ".", "..", "...", "NOTE.TXT", "ENVIRON.SYS",
        "FIL_TOOL.SYS", "",
        // Shift-JIS: a trail byte that reads as "W" or "S" is no letter to fold.
        "\x83\x57.ADR", "^\x83\x57", "\x83\x73IRINFO.SYS"};
    // Every name of up to two characters from the bytes the rules look at,
    // with and without the extensions they name.
    const std::string bytes = "^WwADRSYadrs.";
    for (const char a : bytes) {
        for (const char b : bytes) {
            for (const char* ext : {"", ".ADR", ".adr", ".SYS"}) {
                names.push_back(std::string{a, b} + ext);
            }
        }
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(terminal::archivers::is_store_name(name),
                  docstore::is_reserved_name(name.c_str()));
    }
}

// A taken name is numbered within 8.3, keeping the extension and at least
// one character of the name's own.
TEST(MemberNames, NumberedVariantsStayValidDosNames) {
    using terminal::archivers::numbered_variant;
    EXPECT_EQ(numbered_variant("NOTE.TXT", 1), "NOTE~1.TXT");
    EXPECT_EQ(numbered_variant("NOTE.TXT", 12), "NOTE~12.TXT");
    EXPECT_EQ(numbered_variant("LONGNAME.TXT", 1), "LONGNA~1.TXT");
    EXPECT_EQ(numbered_variant("LONGNAME.TXT", 1000), "LON~1000.TXT");
    EXPECT_EQ(numbered_variant("NOTE.TXT", 123456), "N~123456.TXT");
    EXPECT_EQ(numbered_variant("README", 7), "README~7");
    // A double-byte character is never cut in half.
    EXPECT_EQ(numbered_variant("\x83\x41\x83\x41\x83\x41\x83\x41.TXT", 1),
              "\x83\x41\x83\x41\x83\x41~1.TXT");
    EXPECT_EQ(numbered_variant("\x83\x41\x83\x41\x83\x41\x83\x41.TXT", 10),
              "\x83\x41\x83\x41~10.TXT");
}

TEST(UuCode, DamagedTextIsReportedAndNothingIsTakenFromIt) {
    using terminal::archivers::UuError;
    struct Row {
        const char* text;
        UuError error;
        std::size_t line; // where the error is found
    };
    const Row rows[] = {
        {"no header here\n", UuError::NoBegin, 0},
        {"begin 644\n`\nend\n", UuError::NoName, 1},
        {"begin x.txt\n`\nend\n", UuError::NoName, 1}, // no mode
        {"begin 64x x.txt\n`\nend\n", UuError::NoName, 1},
        {"begin 644 x\n#86)C\n", UuError::NoEnd, 3},
        {"begin 644 x\n#8~)C\n`\nend\n", UuError::BadLine, 2},
        {"begin 644 x\n#86)C\n`\nend\n", UuError::None, 0},
        // The length says 45 bytes, the line holds 3: damage, not lost blanks.
        {"begin 644 x\nM86)C\n`\nend\n", UuError::BadLine, 2},
        {"text\nbegin 644 x\n#86)C\n$\n`\nend\n", UuError::BadLine, 4},
        // Longer than its length says, beyond one check character.
        {"begin 644 x\n#86)CXY\n`\nend\n", UuError::BadLine, 2},
        {"begin 644 x\n#86)CX\n`\nend\n", UuError::None, 0},
        // A line whose last trailing blanks a mailer dropped still decodes.
        {"begin 644 x\n#86 \n`\nend\n", UuError::None, 0},
        {"begin 644 x\n#86\n`\nend\n", UuError::None, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        std::vector<terminal::archivers::UuFile> files;
        std::size_t line = 0;
        EXPECT_EQ(terminal::archivers::uu_decode(r.text, files, &line), r.error);
        EXPECT_EQ(line, r.line);
    }
    std::vector<terminal::archivers::UuFile> files;
    ASSERT_EQ(terminal::archivers::uu_decode("begin 644 x\n#86)C\n`\nend\n", files), UuError::None);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].name, "x");
    EXPECT_EQ(std::string(files[0].data.begin(), files[0].data.end()), "abc");
}

// The begin line is "begin", the mode, one blank and the name to the end of
// the line: blanks after that one blank belong to the name.
TEST(UuCode, TheBeginLineGivesTheNameToTheEndOfTheLine) {
    const struct {
        const char* begin;
        const char* name;
    } rows[] = {
        {"begin 644 x.txt", "x.txt"},
        {"begin  0777   SPACED NAME.TXT", "  SPACED NAME.TXT"},
        {"begin 600 two words.doc", "two words.doc"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.begin);
        std::vector<terminal::archivers::UuFile> files;
        ASSERT_EQ(terminal::archivers::uu_decode(std::string(r.begin) + "\n#86)C\n`\nend\n", files),
                  terminal::archivers::UuError::None);
        ASSERT_EQ(files.size(), 1U);
        EXPECT_EQ(files[0].name, r.name);
    }
}

} // namespace
