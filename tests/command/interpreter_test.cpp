// The command interpreter run through the terminal's DOS the way the tool
// runs it: COMSPEC with "/c" and a command line or batch file; program
// output reaches INT 10h byte by byte.

#include "command/interpreter.h"
#include "dos/dos_machine.h"
#include "platform/sjis.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_screen;
// Installed as the INT 10h handler. Only function 0Eh adds to the screen text, one byte from AL at
// a time, so carriage returns and line feeds stay in it as they were sent.
void recording_video(platform::Registers& regs) {
    if (regs.ah() == 0x0E) {
        g_screen.push_back(static_cast<char>(regs.al()));
    }
}

// Keeps the "line" field of "command" events, in the order they come, and drops other events. The
// field must hold a string, otherwise std::get throws.
class RecordingLog final : public terminal::EventLog {
public:
    void record(const terminal::Event& event) override {
        if (event.name != "command") {
            return;
        }
        for (const auto& [key, value] : event.fields) {
            if (key == "line") {
                lines.push_back(std::get<std::string>(value));
            }
        }
    }
    std::vector<std::string> lines;
};

// Host files of the store by DOS path: "D:\TOOLS\X.EXE" is STORE/D/TOOLS/X.EXE.
struct File {
    // Serves both ways: as a file to put into the store before a run and as the contents expected
    // after it.
    std::string dos_path;
    std::string bytes;
};

class Interpreter : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("zv-command-" + std::to_string(rd()));
        for (const char* drive : {"A", "D", "I", "J"}) {
            fs::create_directories(m_root / drive);
        }
        terminal::register_command_interpreter(m_programs, &m_log);
        // The machine is given pointers to m_programs and m_log, which is why it is declared after
        // them and so destroyed before them. It is optional because m_root is only known once
        // SetUp runs.
        m_dos.emplace(m_root, m_settings, &m_programs, &m_log);
        m_dos->set_vector(platform::interrupt::kVideo, &recording_video);
        // Drives count from 0 here, so 3 is D; the prompt "D:\>" in one of the rows depends on it.
        m_dos->set_current_drive(3);
        m_dos->change_directory("\\");
        // A program in the store is a small marker file that names a registered program. ZVTEST
        // lies in two places: in the root of D to be found by its bare name from the current
        // directory, and in TOOLS to be started by its path.
        write({"I:\\COMMAND.COM", terminal::marker_text("COMMAND")});
        write({"D:\\TOOLS\\ZVTEST.EXE", terminal::marker_text("ZVTEST")});
        write({"D:\\ZVTEST.EXE", terminal::marker_text("ZVTEST")});
        g_screen.clear();
    }
    void TearDown() override {
        // The machine works on this folder, so it goes first.
        m_dos.reset();
        fs::remove_all(m_root);
    }

    fs::path host(const std::string& dos_path) const {
        // Drops the drive, colon and first backslash: "D:\TOOLS\X.EXE" leaves "TOOLS\X.EXE", which
        // becomes D/TOOLS/X.EXE under the root. The path must be absolute, and since each 0x5C
        // byte is replaced, it must not hold double-byte characters with that trail byte.
        std::string rest = dos_path.substr(3);
        for (char& c : rest) {
            if (c == '\\') {
                c = '/';
            }
        }
        return m_root / std::string(1, dos_path[0]) / rest;
    }
    void write(const File& f) {
        fs::create_directories(host(f.dos_path).parent_path());
        // Binary mode keeps the bytes exact, and the stream closes at the end of the statement, so
        // the interpreter finds the whole file.
        std::ofstream(host(f.dos_path), std::ios::binary) << f.bytes;
    }
    std::optional<std::string> read(const std::string& dos_path) const {
        std::ifstream in(host(dos_path), std::ios::binary);
        // A missing file gives no value, so it never compares equal to a file expected to be
        // empty.
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // What the tool does: COMSPEC, "/c" and the line.
    std::pair<std::uint16_t, std::uint16_t> run(const std::string& tail) {
        // The two results mean different things: error tells whether the interpreter could be
        // started at all, code is what it returned. An unknown command gives error 0 and code 1.
        std::uint16_t code = 0;
        const std::uint16_t error = m_dos->exec(m_dos->environment("COMSPEC"), tail.c_str(), code);
        return {error, code};
    }

    fs::path m_root;
    terminal::Settings m_settings;
    terminal::ProgramRegistry m_programs;
    RecordingLog m_log;
    std::optional<terminal::DosMachine> m_dos;
};

struct Case {
    const char* name;
    std::vector<File> files;
    std::string tail;
    std::string screen;
    std::uint16_t code;
    // Without a value the logged commands are not compared; an empty list demands that none were
    // logged.
    std::optional<std::vector<std::string>> commands; // UTF-8
    std::vector<File> after{};                        // files as they must be afterwards
};

TEST_F(Interpreter, Runs) {
    // The batch file and the screen hold Shift-JIS bytes, while the log is expected to give the
    // same text in UTF-8.
    const std::string prompt = platform::sjis(u8"=== 何かキーを押してください ===");
    // The rows share one machine and one store, so files of earlier rows stay, and a new row must
    // not trip over names such as D:\B.BAT. Some rows fix less obvious rules: the exit code 2 of a
    // program survives the ECHO after it, and B.BAT started from A.BAT shows only "in b", so ECHO
    // OFF carries over to it.
    const std::vector<Case> cases = {
        {"a program in the current directory, found without extension",
         {},
         "/c ZVTEST hello",
         "hello\r\n",
         0,
         std::vector<std::string>{"ZVTEST hello"}},
        {"a program by full path; its exit code is the result",
         {},
         " /C D:\\TOOLS\\ZVTEST.EXE /X:3 bye",
         "bye\r\n",
         3,
         std::vector<std::string>{"D:\\TOOLS\\ZVTEST.EXE /X:3 bye"}},
        {"a path as written, without extension",
         {},
         "/c D:\\TOOLS\\ZVTEST /X:4 x",
         "x\r\n",
         4,
         std::nullopt},
        {"an unknown program",
         {},
         "/c NOSUCH",
         "Bad command or file name\r\n",
         1,
         std::vector<std::string>{"NOSUCH"}},
        {"a file of another extension is not run",
         {{"D:\\README.TXT", "ZVPROG ZVTEST\r\n"}},
         "/c D:\\README.TXT",
         "Bad command or file name\r\n",
         1,
         std::nullopt},
        {"a program file that is no program",
         {{"D:\\BROKEN.EXE", "garbage"}},
         "/c D:\\BROKEN.EXE",
         "Bad command or file name\r\n",
         1,
         std::nullopt},
        {"a batch file: @ECHO OFF, a program, ECHO; the program's code is the result",
         {{"D:\\DATA\\ZORVELT\\ZORVLTBT.BAT",
           "@ECHO OFF\r\nD:\\TOOLS\\ZVTEST.EXE /X:2 first\r\nECHO " + prompt + "\r\n"}},
         "/c D:\\DATA\\ZORVELT\\ZORVLTBT.BAT",
         "first\r\n" + prompt + "\r\n",
         2,
         std::vector<std::string>{"D:\\DATA\\ZORVELT\\ZORVLTBT.BAT", "@ECHO OFF",
                                  "D:\\TOOLS\\ZVTEST.EXE /X:2 first",
                                  "ECHO === 何かキーを押してください ==="}},
        {"with ECHO on, batch lines are shown after the prompt",
         {{"D:\\ON.BAT", "ZVTEST a\r\n"}},
         "/c D:\\ON.BAT",
         "D:\\>ZVTEST a\r\na\r\n",
         0,
         std::nullopt},
        {"redirection of both handles, given back after the line",
         {{"D:\\IN.TXT", "abc"},
          {"D:\\R.BAT", "@ECHO OFF\r\nZVTEST /I < D:\\IN.TXT > D:\\OUT.TXT\r\nECHO after\r\n"}},
         "/c D:\\R.BAT",
         "after\r\n",
         0,
         std::nullopt,
         {{"D:\\OUT.TXT", "abc"}}},
        {"output redirected into a new file",
         {},
         "/c ZVTEST /F:D:\\TOOLS\\ZVTEST.EXE > D:\\O.UUE",
         "",
         0,
         std::nullopt,
         {{"D:\\O.UUE", terminal::marker_text("ZVTEST")}}},
        {"input from a missing file runs nothing",
         {},
         "/c ZVTEST /I < D:\\NONE.TXT",
         "File not found\r\n",
         1,
         std::nullopt},
        {"a batch started from a batch does not come back",
         {{"D:\\A.BAT", "@ECHO OFF\r\nD:\\B\r\nECHO not reached\r\n"},
          {"D:\\B.BAT", "ECHO in b\r\n"}},
         "/c D:\\A.BAT",
         "in b\r\n",
         0,
         std::nullopt},
        {"a batch that starts itself stops",
         {{"D:\\LOOP.BAT", "@D:\\LOOP.BAT\r\n"}},
         "/c D:\\LOOP.BAT",
         "Batch files nested too deep\r\n",
         1,
         std::nullopt},
        {"without /c there is nothing to run", {}, "", "", 0, std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const File& f : c.files) {
            write(f);
        }
        // Cleared for each row, because the handler and the log only ever append.
        g_screen.clear();
        m_log.lines.clear();

        const auto [error, code] = run(c.tail);

        // Holds for the failing rows too: a bad command or a missing input file is reported on the
        // screen and through code 1, not as a failed start.
        EXPECT_EQ(error, 0);
        EXPECT_EQ(g_screen, c.screen);
        EXPECT_EQ(code, c.code);
        if (c.commands) {
            EXPECT_EQ(m_log.lines, *c.commands);
        }
        for (const File& f : c.after) {
            EXPECT_EQ(read(f.dos_path), f.bytes) << f.dos_path;
        }
        // Redirection opens files on the program's behalf; they must be closed after each row,
        // including the one whose input file is missing.
        EXPECT_EQ(m_dos->open_file_count(), 0U);
    }
}

TEST_F(Interpreter, MissingInterpreterCannotStart) {
    // With its file gone the interpreter cannot be loaded, so exec itself reports the error, and
    // nothing has run that could print a message.
    fs::remove(host("I:\\COMMAND.COM"));
    const auto [error, code] = run("/c ZVTEST hello");
    EXPECT_NE(error, 0);
    EXPECT_EQ(g_screen, "");
}

} // namespace
