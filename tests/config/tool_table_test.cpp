/*
 * Turns settings files into the global config::tool_table and checks which archiver is picked from
 * it. The files are put on drive A: for the card or D: for the main unit, then read_tool_table
 * fills the table and check_archiver works from what it finds there, so the two run in that order.
 * The choice lands in core::job_state as a kind and a path, and refusals show up as message boxes
 * kept by m_gate. Texts are written here in UTF-8 and pass through sj before they are compared
 * with the tool's bytes.
 */
#include "config/tool_table.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "tool_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using shell_test::sj;

// Lets a row of the case table name the text it checks. A failure prints the number, counted from
// 0 for FreezeCommand to 8 for Ext, so a new entry in the middle shifts the numbers after it.
enum class Field {
    FreezeCommand,
    MeltCommand,
    FreezeTitle,
    MeltTitle,
    FreezeExe,
    MeltExe,
    FreezeOptions,
    MeltOptions,
    Ext
};

// Reads the global table at the moment of the call, so it has to come after read_tool_table. The
// result is a copy that a later read does not change.
std::string field(Field f) {
    const config::ToolTable& t = config::tool_table;
    switch (f) {
    case Field::FreezeCommand:
        return t.freeze_command;
    case Field::MeltCommand:
        return t.melt_command;
    case Field::FreezeTitle:
        return t.freeze_title;
    case Field::MeltTitle:
        return t.melt_title;
    case Field::FreezeExe:
        return t.freeze_exe;
    case Field::MeltExe:
        return t.melt_exe;
    case Field::FreezeOptions:
        return t.freeze_options;
    case Field::MeltOptions:
        return t.melt_options;
    case Field::Ext:
        return t.archive_ext;
    }
    // Reached only with a value outside the enum. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point at a new one.
    return {};
}

// One text to compare after the read. Fields a case does not list are not looked at, and an empty
// list leaves only the archiver's result to check.
struct Expect {
    Field field;
    std::u8string value;
};

// One settings file with the programs around it, and what must come out. The kind and the path are
// separate results: a program that is recognised but not found keeps its kind, such as kUudx,
// while the path is empty and the check gives 0.
struct IniCase {
    const char* name;
    std::u8string ini;                 // ZORVELT.INI on the main unit (empty: no file)
    std::vector<const char*> programs; // program files present
    // 1 compresses and takes the FREEZE program, 2 decompresses and takes the MELT one.
    std::uint16_t operation;
    std::vector<Expect> fields;
    std::uint16_t checked; // result of check_archiver
    std::uint16_t kind;    // archiver_kind afterwards
    const char* path;      // archiver_path afterwards
    std::u8string box;     // the one message box shown, if any
};

// Lower case on purpose: the 50 capital letters expected from it show both the upper-casing and
// the cut.
const std::string k60(60, 'o');
// Fills one 255-character piece exactly, so the FREEZE= written behind it starts the next piece
// and is found there.
const std::string k255(255, 'x');

class ToolTableTest : public shell_test::ToolFixture {};

// Expected values follow the file format's rules: lines upper-cased before
// anything else, values between the first two quotes, byte limits 20/50/3.
TEST_F(ToolTableTest, FileRulesAndArchiverChoice) {
    // Only the bare file name appears, although the setting in that case gives a full path.
    const std::u8string kMissing = u8"UUDX.EXE\nがありません。";
    const std::u8string kCannotHandle = u8"　指定されたツールは　\n　扱えません。　　　　";
    // The main unit's tool folder, where a program named without a folder is found when the card
    // has none.
    const char* kLha = "D:\\DATA\\ZORVELT\\LHA.EXE";
    // The title limit counts bytes, not characters. Fifteen kana are 30 bytes and ten of them fit
    // in 20. With an "A" in front, nine kana reach byte 19 and the tenth would need bytes 20 and
    // 21, so 19 bytes stay. Defaults fill in for a file that sets only a title, but not for one
    // that has a command: there the program name stays empty and compressing is refused. A folder
    // without a drive is dropped, so D:\TOOLS\LHA.EXE loses to the tool folders, while a path with
    // drive and folder is tried there and nowhere else.
    const std::vector<IniCase> cases = {
        {"no file: the defaults",
         u8"",
         {kLha},
         1,
         {{Field::FreezeExe, u8"LHA.EXE"},
          {Field::MeltExe, u8"LHA.EXE"},
          {Field::FreezeOptions, u8"-a1r2x1"},
          {Field::FreezeTitle, u8"圧縮"},
          {Field::MeltTitle, u8"解凍"},
          {Field::MeltOptions, u8""},
          {Field::Ext, u8""}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"lower-case section and value",
         u8"[exename]\nmelt=\"pkunzip.exe\"\n",
         {"D:\\DATA\\ZORVELT\\PKUNZIP.EXE"},
         2,
         {{Field::MeltExe, u8"PKUNZIP.EXE"}},
         1,
         core::archiver::kPkunzip,
         "D:\\DATA\\ZORVELT\\PKUNZIP.EXE",
         u8""},
        {"no closing quote takes the rest",
         u8"[OPTIONS]\r\nFREEZE=\"-a -x1 \r\n",
         {kLha},
         1,
         {{Field::FreezeOptions, u8"-A -X1 "}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"60-character options keep 50",
         u8"[OPTIONS]\nFREEZE=\"" + std::u8string(k60.begin(), k60.end()) + u8"\"\n",
         {kLha},
         1,
         {{Field::FreezeOptions, std::u8string(50, u8'O')}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"[OPTIONS] MELT= changes nothing",
         u8"[OPTIONS]\nMELT=\"-X\"\n",
         {kLha},
         2,
         {{Field::MeltOptions, u8""}, {Field::FreezeOptions, u8"-a1r2x1"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"30-byte title keeps 20 bytes",
         u8"[TITLE]\nFREEZE=\"あいうえおかきくけこさしすせそ\"\n",
         {kLha},
         1,
         {{Field::FreezeTitle, u8"あいうえおかきくけこ"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"a cut never splits a double-byte character",
         u8"[TITLE]\nMELT=\"Aあいうえおかきくけこさ\"\n",
         {kLha},
         1,
         {{Field::MeltTitle, u8"Aあいうえおかきくけ"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"two [EXT] lines: the second wins, also without quotes",
         u8"[EXT]\nFREEZE=\"ZIP\"\nEXT=NONE\n",
         {kLha},
         1,
         {{Field::Ext, u8""}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"[EXT] keeps 3 bytes of any value line",
         u8"[EXT]\n\"lzhx\"\n",
         {kLha},
         1,
         {{Field::Ext, u8"LZH"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"a header followed by blanks is a value line",
         u8"[TITLE]\n[EXENAME] \nFREEZE=\"T\"\n",
         {kLha},
         1,
         {{Field::FreezeTitle, u8"T"}, {Field::FreezeExe, u8"LHA.EXE"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"comments, unknown sections and lines before a header are ignored",
         u8"FREEZE=\"A\"\n[TITLE]\n;FREEZE=\"B\"\n[ TITLE ]\nFREEZE=\"C\"\n",
         {kLha},
         1,
         {{Field::FreezeTitle, u8"圧縮"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"FREEZE= anywhere on the line wins over MELT=",
         u8"[TITLE]\nMELT=\"X FREEZE=\"\n",
         {kLha},
         1,
         {{Field::FreezeTitle, u8"X FREEZE="}, {Field::MeltTitle, u8"解凍"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"a line past 255 characters is read in pieces",
         u8"[TITLE]\n" + std::u8string(k255.begin(), k255.end()) + u8"FREEZE=\"P\"\n",
         {kLha},
         1,
         {{Field::FreezeTitle, u8"P"}},
         1,
         core::archiver::kLha,
         kLha,
         u8""},
        {"a command alone: no defaults, compress has no archiver",
         u8"[COMMAND]\nMELT=\"X.BAT %1\"\n",
         {kLha},
         1,
         {{Field::MeltCommand, u8"X.BAT %1"}, {Field::FreezeExe, u8""}, {Field::FreezeTitle, u8""}},
         0,
         core::archiver::kUnsupported,
         "",
         kCannotHandle},
        {"PKZIP.EXE under MELT= cannot decompress",
         u8"[EXENAME]\nMELT=\"PKZIP.EXE\"\n",
         {"D:\\DATA\\ZORVELT\\PKZIP.EXE"},
         2,
         {},
         0,
         core::archiver::kUnsupported,
         "",
         kCannotHandle},
        {"UUDX.EXE cannot compress",
         u8"[EXENAME]\nFREEZE=\"UUDX.EXE\"\n",
         {"D:\\DATA\\ZORVELT\\UUDX.EXE"},
         1,
         {},
         0,
         core::archiver::kUnsupported,
         "",
         kCannotHandle},
        {"a drive and no backslash keeps the drive in the name",
         u8"[EXENAME]\nFREEZE=\"D:LHA.EXE\"\n",
         {kLha},
         1,
         {},
         0,
         core::archiver::kUnsupported,
         "",
         kCannotHandle},
        {"a directory without drive is ignored: the card's tool folder first",
         u8"[EXENAME]\nFREEZE=\"\\TOOLS\\LHA.EXE\"\n",
         {kLha, "A:\\DATA\\ZORVELT\\LHA.EXE", "D:\\TOOLS\\LHA.EXE"},
         1,
         {},
         1,
         core::archiver::kLha,
         "A:\\DATA\\ZORVELT\\LHA.EXE",
         u8""},
        {"a directory without drive, then the main unit's tool folder",
         u8"[EXENAME]\nFREEZE=\"TOOLS\\UUEX.EXE\"\n",
         {"D:\\DATA\\ZORVELT\\UUEX.EXE"},
         1,
         {},
         1,
         core::archiver::kUuex,
         "D:\\DATA\\ZORVELT\\UUEX.EXE",
         u8""},
        {"a drive and directory is used exactly",
         u8"[EXENAME]\nMELT=\"D:\\TOOLS\\UUDX.EXE\"\n",
         {"D:\\TOOLS\\UUDX.EXE"},
         2,
         {},
         1,
         core::archiver::kUudx,
         "D:\\TOOLS\\UUDX.EXE",
         u8""},
        {"missing program: the notice names only the file",
         u8"[EXENAME]\nMELT=\"D:\\TOOLS\\UUDX.EXE\"\n",
         {"D:\\DATA\\ZORVELT\\UUDX.EXE"},
         2,
         {},
         0,
         core::archiver::kUudx,
         "",
         kMissing},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once for the whole test, not once per row. Taking it
        // down and setting it up again keeps one row's files, boxes and job state from reaching
        // the next, and leaves the pair balanced for the framework's own final TearDown.
        TearDown();
        SetUp();
        if (!c.ini.empty()) {
            put("D:\\DATA\\ZORVELT\\ZORVELT.INI", sj(c.ini));
        }
        // The second argument is the same for LHA, PKUNZIP, UUEX and UUDX, so the different kinds
        // expected below come from the file name.
        for (const char* program : c.programs) {
            put_program(program, "LHA");
        }
        // 0 also covers the row without a file, where the defaults are a normal outcome. A failure
        // stops the test, since the checks below would read a table that was not filled as
        // planned.
        ASSERT_EQ(config::read_tool_table(1), 0);
        for (const Expect& e : c.fields) {
            EXPECT_EQ(field(e.field), sj(e.value)) << "field " << static_cast<int>(e.field);
        }
        EXPECT_EQ(config::check_archiver(c.operation), c.checked);
        EXPECT_EQ(core::job_state.archiver_kind, c.kind);
        EXPECT_STREQ(core::job_state.archiver_path, c.path);
        if (c.box.empty()) {
            EXPECT_TRUE(m_gate.boxes().empty());
        } else {
            // Stops before boxes()[0] would index an empty list.
            ASSERT_EQ(m_gate.boxes().size(), 1U);
            EXPECT_EQ(m_gate.boxes()[0], sj(c.box));
        }
    }
}

// Both drives hold a file and the titles differ, so the title tells which one was read. The main
// unit's copy must not be merged over the card's.
TEST_F(ToolTableTest, TheCardsCopyIsReadFirst) {
    put("A:\\DATA\\ZORVELT\\ZORVELT.INI", "[TITLE]\nFREEZE=\"CARD\"\n");
    put("D:\\DATA\\ZORVELT\\ZORVELT.INI", "[TITLE]\nFREEZE=\"MAIN\"\n");
    EXPECT_EQ(config::read_tool_table(1), 0);
    EXPECT_STREQ(config::tool_table.freeze_title, "CARD");
    // Reading from the card asks for its power exactly once.
    EXPECT_EQ(m_gate.count(platform::Service::CardPower), 1U);
}

// A refused card ends with -1 and one message, and the table stays empty. That differs from a file
// that cannot be opened, which gives -2, no message and the defaults.
TEST_F(ToolTableTest, ACardWithoutPowerEndsTheRunWithoutDefaults) {
    put("A:\\DATA\\ZORVELT\\ZORVELT.INI", "[TITLE]\nFREEZE=\"CARD\"\n");
    // A weak card still answers lookups; service 158 refuses it.
    set_card(terminal::CardState::LowBattery);
    EXPECT_EQ(config::read_tool_table(1), -1);
    ASSERT_EQ(m_gate.boxes().size(), 1U);
    EXPECT_EQ(m_gate.boxes()[0], std::string(core::message_text(1)));
    // An empty program name proves that the defaults were not filled in; with them it would be
    // LHA.EXE.
    EXPECT_STREQ(config::tool_table.freeze_exe, "");
}

// The look for the card's copy may leave a card error behind; a main-unit
// file that cannot be opened is not blamed on the card.
TEST_F(ToolTableTest, AFileThatCannotBeOpenedGetsTheDefaults) {
    m_dos->card_power_failure(terminal::DosCall::Any, 1, true);
    put("D:\\DATA\\ZORVELT\\ZORVELT.INI", "[TITLE]\nFREEZE=\"MAIN\"\n");
    // The fault is aimed at an open on drive D, where the only settings file of this test lies.
    m_dos->inject_fault(
        {terminal::DosCall::Open, 1, false, platform::dos_error::kAccessDenied, -1, 'D'});
    EXPECT_EQ(config::read_tool_table(1), -2);
    // The default title and not MAIN: nothing of the unopened file may reach the table.
    EXPECT_STREQ(config::tool_table.freeze_title, sj(u8"圧縮").c_str());
    EXPECT_TRUE(m_gate.boxes().empty());
}

} // namespace
