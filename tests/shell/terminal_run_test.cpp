/*
 * Runs the tool from start to end inside a simulated terminal and checks how each way of starting
 * it finishes. Each table row gets its own store folder, into which the document, its folder
 * record, an optional settings file and an optional linkage file are written before the machine is
 * opened. The scripted answers stand for the user, and the run's outcome is then compared with the
 * row's expected message, launch mode and started program.
 */
#include "core/job_state.h"
#include "machine/machine.h"
#include "machine/store_layout.h"
#include "platform/sjis.h"
#include "shell/entry.h"
#include "store_files.h"
#include "user/answers.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using core::LaunchMode;
using shell_test::LinkageFile;

// Makes missing parent folders and replaces an existing file, which lets a row's settings take the
// place of those the store layout may have written.
void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RunCase {
    const char* name;
    std::string ini;        // ZORVELT.INI on the main unit, Shift-JIS; empty: the store's
    const char* linkage_at; // DOS path of the linkage file; null: started without one
    LinkageFile linkage;
    terminal::CardState card;
    const char* answers; // the scripted user's steps
    LaunchMode mode;
    std::string last_message; // UTF-8; empty: no message box
    const char* started;
    // Searched for in the raw transcript, so backslashes have to be written as JSON escapes them,
    // two for each one.
    const char* command = nullptr; // a command line the interpreter must have run (JSON text)
};

// Builds a linkage file whose count agrees with its entries. return_app stays empty, and the rows
// started with a linkage file expect I:\AP\MAIL.EXE to be started at the end.
LinkageFile request(std::uint16_t operation, std::string document = "X.TXT",
                    std::vector<std::string> entries = {}) {
    LinkageFile f;
    f.operation = operation;
    f.document_file = std::move(document);
    // Taken before the move below, which would leave `entries` without its contents and the count
    // wrong.
    f.file_count = static_cast<std::uint16_t>(entries.size());
    f.entries = std::move(entries);
    return f;
}

// The whole terminal (window system, DOS, command interpreter, scripted
// user) on a fresh store: each start-up mode ends by starting its caller.
TEST(TerminalRun, LaunchModesOnAFreshStore) {
    const std::string kNoRecord = "文書情報の読み込みに\n失敗しました。　　　";
    const std::string kBattery =
        "単３形電池残量が少ないため\nカードが使用できません。　\nＡＣ接続あるいは電池交換後\nご利"
        "用ください。　　　　　";
    const std::string kCannotHandle = "　指定されたツールは　\n　扱えません。　　　　";
    const char* kLink = "D:\\SYS\\LINK.DAT";
    const std::string kRegistered =
        "電子メールの文書一覧にツール\nメニューを追加しました。　　\n次回"
        "から電子メールのツールメ\nニューから起動してください。";
    const std::string kNotRun = "圧縮／解凍処理が正常に実行\nできませんでした。　　　　";
    const char* kCancelDestination = "dialog \"圧縮解凍先指定\"\nclick 2\n";
    // Rows with a linkage file end in the mail program, the standalone row in the add-in program.
    // The configured command is written as "echo %1 -v" but expected as ECHO and the document's
    // path: the searched text closes its quote right after X.TXT, so nothing may follow the path.
    // The overlong command is "ECHO " and 120 letters, 125 characters in all.
    const std::vector<RunCase> cases = {
        {"standalone start registers the tool-menu entries",
         "",
         nullptr,
         {},
         terminal::CardState::Ok,
         "box \"メニューを追加\"\nanswer ok\n",
         LaunchMode::Standalone,
         kRegistered,
         "J:\\AP\\ADDIN.EXE"},
        {"a compress request reaches the job, which is cancelled", "", kLink, request(1),
         terminal::CardState::Ok, kCancelDestination, LaunchMode::Job, "", "I:\\AP\\MAIL.EXE"},
        {"a decompress request reaches the job, which is cancelled", "", kLink,
         request(2, "X.TXT", {"b.lzh"}), terminal::CardState::Ok, kCancelDestination,
         LaunchMode::Job, "", "I:\\AP\\MAIL.EXE"},
        {"a configured command runs in place of the job", "[COMMAND]\r\nFREEZE=\"echo %1 -v\"\r\n",
         kLink, request(1), terminal::CardState::Ok, "key enter\n", LaunchMode::DirectCommand, "",
         "I:\\AP\\MAIL.EXE", "ECHO D:\\\\DATA\\\\MAIL\\\\X.TXT\""},
        // A command DOS cannot pass on whole is said to fail, not run with a blank console.
        {"a configured command too long for DOS",
         "[COMMAND]\r\nFREEZE=\"ECHO " + std::string(120, 'X') + "\"\r\n", kLink, request(1),
         terminal::CardState::Ok, "box \"圧縮／解凍処理\"\nanswer ok\n", LaunchMode::DirectCommand,
         kNotRun, "I:\\AP\\MAIL.EXE"},
        {"a document without a record", "", kLink, request(1, "NONE.TXT"), terminal::CardState::Ok,
         "box \"文書情報\"\nanswer ok\n", LaunchMode::FailedStart, kNoRecord, "I:\\AP\\MAIL.EXE"},
        {"a linkage file on a card with flat batteries", "", "A:\\LINK.DAT", request(1),
         terminal::CardState::LowBattery, "box \"電池\"\nanswer ok\n", LaunchMode::FailedStart,
         kBattery, "I:\\AP\\MAIL.EXE"},
        {"an archiver that cannot compress", "[EXENAME]\r\nFREEZE=\"PKUNZIP.EXE\"\r\n", kLink,
         request(1), terminal::CardState::Ok, "box \"扱えません\"\nanswer ok\n",
         LaunchMode::FailedStart, kCannotHandle, "I:\\AP\\MAIL.EXE"},
    };
    // Together with the process id this gives each row a folder of its own, also when several test
    // processes run at once or the test is repeated within one.
    static std::atomic<unsigned> serial{0};
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path store =
            fs::temp_directory_path() /
            ("zorvelt-run-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // A run that stopped early may have left a folder under the same process id and number.
        fs::remove_all(store);
        terminal::Settings settings;
        settings.card = c.card;
        // Comes before the writes below, so that the row's files are laid over the fresh store. An
        // empty string means success.
        ASSERT_EQ(terminal::create_store_layout(store, settings), "");
        write(store / "D/DATA/MAIL/X.TXT", "text");
        // Only X.TXT gets a record; the row that asks for NONE.TXT depends on that name being
        // absent.
        write(store / "D/DATA/MAIL/DIRINFO.SYS", shell_test::dirinfo({{"X.TXT", "X"}}));
        if (!c.ini.empty()) {
            write(store / "D/DATA/ZORVELT/ZORVELT.INI", c.ini);
        }
        std::vector<std::string> arguments;
        if (c.linkage_at != nullptr) {
            const std::string at = c.linkage_at;
            // Maps the DOS path to the store: "D:\SYS\LINK.DAT" loses its first three characters,
            // becomes "SYS/LINK.DAT" and is written below the folder "D". The path must therefore
            // begin with a drive letter, a colon and a backslash. The tool itself is given the DOS
            // form.
            std::string host = at.substr(3);
            std::replace(host.begin(), host.end(), '\\', '/');
            write(store / std::string(1, at[0]) / host, c.linkage.bytes());
            arguments.push_back(at);
        }
        const auto answers = terminal::parse_answers(c.answers);
        ASSERT_TRUE(answers.ok()) << answers.error;
        terminal::MachineOptions options;
        options.store = store;
        options.answers = answers.steps;
        options.transcript = store / "transcript.jsonl";
        std::string error;
        {
            // The machine lives only in this block, so it is destroyed before the transcript is
            // read and the store is deleted.
            auto machine = terminal::Machine::open(options, error);
            ASSERT_NE(machine, nullptr) << error;
            const terminal::RunOutcome outcome = machine->run_tool(shell::tool_main, arguments);
            EXPECT_FALSE(outcome.answers_mismatched) << outcome.mismatch;
            EXPECT_EQ(outcome.tool_status, 0);
            EXPECT_EQ(outcome.last_message, c.last_message);
            EXPECT_EQ(outcome.started_program, c.started);
            // The launch mode is not part of the outcome; it is read from the tool's global state,
            // which the run leaves behind in this process.
            EXPECT_EQ(core::job_state.launch_mode, c.mode);
        }
        if (c.command != nullptr) {
            std::ifstream in(options.transcript);
            std::stringstream transcript;
            transcript << in.rdbuf();
            EXPECT_NE(transcript.str().find(c.command), std::string::npos) << transcript.str();
        }
        // Reached after failed EXPECT checks too, but a failed ASSERT leaves the test at once and
        // keeps that row's folder on disk.
        fs::remove_all(store);
    }
}

} // namespace
