/*
 * Runs shell::tool_main from start to finish on a prepared set of files, then compares the
 * recorded message boxes, posted messages and started programs with a table. Inputs are the ini
 * file, the linkage file, the argument count and faults switched on in the fixture. What a run
 * decided is read afterwards from the global core::job_state, so the checks must follow tool_main
 * and precede the next row. Rows in a table are kept apart by tearing the fixture down and setting
 * it up again.
 */
#include "core/job_state.h"
#include "core/messages.h"
#include "shell/entry.h"
#include "shell/launch.h"
#include "shell/main_window.h"
#include "store_files.h"
#include "tool_fixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using core::job_state;
using core::LaunchMode;
using shell_test::LinkageFile;
using shell_test::sj;

// One row of the start-up table, filled by position, so a new member in the middle shifts the
// rows. A trailing member left out takes its default initializer, while a written {} does not.
struct LaunchCase {
    const char* name;
    std::u8string ini;      // ZORVELT.INI, empty: none
    const char* linkage_at; // where the linkage file is written; null: nowhere
    LinkageFile linkage;
    bool with_argument = true; // started with the linkage path
    // Rows that write {} here get an empty std::function, not this no-op default, which is why the
    // loop tests it before calling.
    std::function<void(shell_test::ToolFixture&)> before = [](shell_test::ToolFixture&) {};
    LaunchMode mode;
    std::vector<std::string> boxes; // texts shown, in order
    const char* started;            // the program the tool returns to
    std::function<void()> check = [] {};
};

// Starts from the default LinkageFile, so a row states just the fields that differ. The operation
// is set first and change may still overwrite it.
LinkageFile linkage(std::uint16_t operation, std::function<void(LinkageFile&)> change = {}) {
    LinkageFile f;
    f.operation = operation;
    // Calling an empty std::function throws std::bad_function_call, so an omitted change is
    // skipped.
    if (change) {
        change(f);
    }
    return f;
}

// Gives the runs a tool folder with five archiver programs and a mail folder whose three files all
// have a record in DIRINFO.SYS. A row gets a failure by naming something outside this set or by
// taking something away from it.
class LaunchTest : public shell_test::ToolFixture {
protected:
    // The base SetUp goes first because the files below are put into the environment it prepares.
    void SetUp() override {
        ToolFixture::SetUp();
        // LHA is what the rows without an [EXENAME] section end up with; the others are there for
        // rows whose ini names a different archiver.
        for (const char* name : {"LHA", "PKZIP", "PKUNZIP", "UUEX", "UUDX"}) {
            put_program("D:\\DATA\\ZORVELT\\" + std::string(name) + ".EXE", name);
        }
        put("D:\\DATA\\MAIL\\X.TXT", "text");
        put("D:\\DATA\\MAIL\\A.TXT", "text");
        put("D:\\DATA\\MAIL\\B.LZH", "archive");
        // Records are looked up by file name: the row that selects NONE.TXT, which is missing
        // here, ends with message 30.
        put("D:\\DATA\\MAIL\\DIRINFO.SYS",
            shell_test::dirinfo({{"X.TXT", "X"}, {"A.TXT", "A"}, {"B.LZH", "B"}}));
    }
};

std::string text_of(std::uint16_t message) {
    return core::message_text(message);
}

// Every way through the start-up ends by posting the finish message once,
// and the tool then starts the program it returns to.
TEST_F(LaunchTest, EachModeEndsByReturningToItsCaller) {
    // Written in capitals here but passed to the tool as d:\sys\link.dat, so the rows also depend
    // on the path being matched without regard to case.
    const char* kLink = "D:\\SYS\\LINK.DAT";
    const std::vector<LaunchCase> cases = {
        {"standalone start registers the tool-menu entries",
         u8"",
         nullptr,
         {},
         false,
         {},
         LaunchMode::Standalone,
         {text_of(25)},
         "J:\\AP\\ADDIN.EXE"},
        {"a compress request reaches the job command",
         u8"",
         kLink,
         linkage(1),
         true,
         {},
         LaunchMode::Job,
         {},
         "I:\\AP\\MAIL.EXE",
         [] {
             // With no ini the archiver falls back to LHA, looked for in the tool's own folder.
             EXPECT_EQ(job_state.archiver_kind, core::archiver::kLha);
             EXPECT_STREQ(job_state.archiver_path, "D:\\DATA\\ZORVELT\\LHA.EXE");
         }},
        {"a decompress request reaches the job command",
         u8"",
         kLink,
         linkage(2,
                 [](LinkageFile& f) {
                     // The entry is given in lower case and must come back as B.LZH; the return
                     // path is changed too, so that the started program shows it was taken from
                     // the linkage file.
                     f.file_count = 1;
                     f.entries = {"b.lzh"};
                     f.return_app = "I:\\AP\\OTHER.EXE";
                 }),
         true,
         {},
         LaunchMode::Job,
         {},
         "I:\\AP\\OTHER.EXE",
         [] { EXPECT_STREQ(job_state.job.file_name, "B.LZH"); }},
        {"uuencode proposes the first selected file",
         u8"[EXENAME]\nFREEZE=\"UUEX.EXE\"\n",
         kLink,
         linkage(1,
                 [](LinkageFile& f) {
                     // a.txt comes before x.txt, while the default document is X.TXT. Expecting
                     // A.TXT therefore shows that the first list entry is proposed and not the
                     // document.
                     f.file_count = 2;
                     f.entries = {"a.txt", "x.txt"};
                 }),
         true,
         {},
         LaunchMode::Job,
         {},
         "I:\\AP\\MAIL.EXE",
         [] {
             EXPECT_EQ(job_state.archiver_kind, core::archiver::kUuex);
             EXPECT_STREQ(job_state.job.file_name, "A.TXT");
         }},
        {"no linkage file",
         u8"",
         nullptr,
         {},
         true,
         {},
         LaunchMode::FailedStart,
         {text_of(13)},
         "I:\\AP\\MAIL.EXE"},
        {"no record for the selected document",
         u8"",
         kLink,
         linkage(1, [](LinkageFile& f) { f.document_file = "NONE.TXT"; }),
         true,
         {},
         LaunchMode::FailedStart,
         {text_of(30)},
         "I:\\AP\\MAIL.EXE"},
        {"an archiver that cannot do the operation",
         u8"[EXENAME]\nFREEZE=\"PKUNZIP.EXE\"\n",
         kLink,
         linkage(1),
         true,
         {},
         LaunchMode::FailedStart,
         {text_of(43)},
         "I:\\AP\\MAIL.EXE"},
        {"a missing archiver",
         u8"",
         kLink,
         linkage(1),
         true,
         [](shell_test::ToolFixture& f) {
             // Drive D: is the folder D below m_root on the host. The next row's SetUp puts
             // LHA.EXE back.
             std::filesystem::remove(f.m_root / "D/DATA/ZORVELT/LHA.EXE");
         },
         LaunchMode::FailedStart,
         {sj(u8"LHA.EXE\nがありません。")},
         "I:\\AP\\MAIL.EXE"},
        {"no memory for the title bitmap: no message",
         u8"",
         kLink,
         linkage(1),
         true,
         [](shell_test::ToolFixture& f) { f.m_dos->exhaust_memory(true); },
         LaunchMode::FailedStart,
         {},
         "I:\\AP\\MAIL.EXE"},
        {"the button bar's buttons cannot be set",
         u8"",
         kLink,
         linkage(1),
         true,
         [](shell_test::ToolFixture& f) { f.m_gate.fail_fill_button_bar = true; },
         LaunchMode::FailedStart,
         {text_of(21)},
         "I:\\AP\\MAIL.EXE"},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp before the body, so the order is TearDown, then
        // SetUp. The framework's own TearDown at the end then pairs with the last row's SetUp.
        TearDown();
        SetUp();
        if (!c.ini.empty()) {
            put("D:\\DATA\\ZORVELT\\ZORVELT.INI", sj(c.ini));
        }
        if (c.linkage_at != nullptr) {
            put(c.linkage_at, c.linkage.bytes());
        }
        // Runs after the files are in place and just before the start, so a hook can delete a file
        // or switch on a fault without SetUp undoing it.
        if (c.before) {
            c.before(*this);
        }
        // The path is in the array for all rows; a standalone start hides it by passing a count of
        // 1.
        const char* argv[] = {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", "d:\\sys\\link.dat", nullptr};
        // The FailedStart rows return 0 as well: they still reach the finish message and start a
        // program.
        EXPECT_EQ(shell::tool_main(c.with_argument ? 2 : 1, argv), 0);
        EXPECT_EQ(job_state.launch_mode, c.mode);
        EXPECT_EQ(m_gate.boxes(), c.boxes);
        // Comparing whole lists also catches a second program being started.
        EXPECT_EQ(m_gate.started(), std::vector<std::string>{c.started});
        const std::vector<shell_test::Posted> posted = m_gate.posted();
        // Other messages may be posted during a run, so just the finish messages are counted; two
        // of them would be as wrong as none.
        const auto finishes =
            std::count_if(posted.begin(), posted.end(), [](const shell_test::Posted& p) {
                return p.message == shell::kFinishMessage;
            });
        EXPECT_EQ(finishes, 1);
        if (c.check) {
            c.check();
        }
    }
}

TEST_F(LaunchTest, ALinkageFileOnAPowerlessCardIsNeverRead) {
    // The file does exist on the card, so the missing open below comes from the power check and
    // not from a missing file.
    put("A:\\DATA\\LINK.DAT", LinkageFile().bytes());
    m_gate.card_power = 0;
    std::vector<std::string> opened;
    m_dos->set_path_observer([&](const terminal::PathCall& call) {
        // Other path calls are let through unrecorded, since the test is about opening the file.
        if (call.call == terminal::DosCall::Open) {
            opened.push_back(call.path);
        }
    });
    const char* argv[] = {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", "A:\\DATA\\LINK.DAT", nullptr};
    EXPECT_EQ(shell::tool_main(2, argv), 0);
    EXPECT_EQ(m_gate.boxes(), std::vector<std::string>{text_of(1)});
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "A:\\DATA\\LINK.DAT"), 0);
    EXPECT_EQ(m_gate.started(), std::vector<std::string>{"I:\\AP\\MAIL.EXE"});
}

// One row of the direct-command table. Both lists are compared whole, so an empty one asserts that
// nothing was run or shown.
struct DirectCase {
    const char* name;
    std::u8string ini;
    std::uint16_t operation;
    std::vector<std::string> lines; // what the interpreter ran
    std::vector<std::string> boxes;
};

// The direct command runs through the captured run, whose interpreter
// records each line it runs; no job dialog is reached.
TEST_F(LaunchTest, AConfiguredCommandReplacesTheJob) {
    // The fixed part is 5 + 232 + 1 = 238 characters. Replacing %1 with D:\DATA\MAIL\X.TXT, 18
    // characters, gives 256, which the last row expects to be refused with message 28.
    const std::string long_command = "ECHO " + std::string(232, 'Y') + " %1";
    // Operation 1 takes its command from FREEZE and operation 2 from MELT. The expected lines are
    // in capitals although the ini has them in lower case.
    const std::vector<DirectCase> cases = {
        {"the document's path replaces %1 and what follows it",
         u8"[COMMAND]\nFREEZE=\"echo %1 -x -y\"\n",
         1,
         {"ECHO D:\\DATA\\MAIL\\X.TXT"},
         {}},
        {"without %1 the command runs as configured",
         u8"[COMMAND]\nMELT=\"echo done\"\n",
         2,
         {"ECHO DONE"},
         {}},
        {"a compress request ignores a decompress command",
         u8"[COMMAND]\nMELT=\"echo done\"\n",
         1,
         {},
         {text_of(43)}},
        {"a path that does not fit is refused, not cut",
         u8"[COMMAND]\nFREEZE=\"" + std::u8string(long_command.begin(), long_command.end()) +
             u8"\"\n",
         1,
         {},
         {text_of(28)}},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from fresh files and logs, so that an ini or a recorded command line of the
        // previous row cannot satisfy this one.
        TearDown();
        SetUp();
        m_gate.pending_keys = 1; // the key that ends the captured output
        put("D:\\DATA\\ZORVELT\\ZORVELT.INI", sj(c.ini));
        put("D:\\SYS\\LINK.DAT", linkage(c.operation).bytes());
        const char* argv[] = {"D:\\DATA\\ZORVELT\\ZORVELT.EXE", "D:\\SYS\\LINK.DAT", nullptr};
        EXPECT_EQ(shell::tool_main(2, argv), 0);
        EXPECT_EQ(m_events.command_lines(), c.lines);
        EXPECT_EQ(m_gate.boxes(), c.boxes);
        // Refused and completed commands end alike, by returning to the mail program, because the
        // default linkage names no other one.
        EXPECT_EQ(m_gate.started(), std::vector<std::string>{"I:\\AP\\MAIL.EXE"});
    }
}

} // namespace
