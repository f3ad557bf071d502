// The machine: booting on a store, refusing a store it cannot use, and how
// it starts a tool's entry (arguments, installed gate and DOS, transcript).

#include "bios/video.h"
#include "dos/dos_machine.h"
#include "machine/machine.h"
#include "machine/store_layout.h"
#include "platform/dos.h"
#include "platform/gate.h"
#include "test_support/host_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the fake tool saw when it was started.
struct Seen {
    // Holds copies of the strings, so the comparison made after run_tool returns does not depend
    // on how long the argument array lives.
    std::vector<std::string> argv;
    bool gate_installed = false;
    bool dos_installed = false;
};
// A tool entry takes only argc and argv, so fake_tool leaves its findings here for the test to
// read. SetUp resets it, because it outlives a single test.
Seen g_seen;
// Not owned. It must be set before fake_tool runs, because fake_tool dereferences it without a
// check.
terminal::Machine* g_machine = nullptr;

// Compares addresses, not contents: the gate and the DOS that the platform layer hands out must be
// this machine's own objects. The result 7 differs from 0, so a status lost on the way back cannot
// look like success.
int fake_tool(int argc, const char* const* argv) {
    g_seen.argv.assign(argv, argv + argc);
    g_seen.gate_installed = platform::installed_device_gate() == &g_machine->system();
    g_seen.dos_installed = &platform::dos() == &g_machine->dos();
    return 7;
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep tests running in parallel out of each other's
        // folders. A folder left by an earlier process with the same id is removed first, so the
        // store always starts from the same state.
        m_root = fs::temp_directory_path() /
                 ("zorvelt-machine-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        // An empty string means success; otherwise the text says what went wrong and the assertion
        // prints it.
        ASSERT_EQ(terminal::create_store_layout(m_root / "store", terminal::Settings{}), "");
        g_seen = {};
    }
    // Machines are locals of the test bodies and are destroyed before this runs, so the pointer
    // would dangle, and the store is deleted only after its user is gone.
    void TearDown() override {
        g_machine = nullptr;
        fs::remove_all(m_root);
    }

    // Each call returns a fresh value, so a test can change its own copy without affecting later
    // calls.
    terminal::MachineOptions options() const {
        terminal::MachineOptions o;
        o.store = m_root / "store";
        return o;
    }

    fs::path m_root;
};

TEST_F(MachineTest, StartsTheToolWithItsPathAndTheArguments) {
    terminal::MachineOptions o = options();
    // The transcript lies beside the store, not in it, so it is not a file on one of the machine's
    // drives.
    o.transcript = m_root / "t.jsonl";
    std::string error;
    auto machine = terminal::Machine::open(o, error);
    ASSERT_TRUE(machine) << error;
    g_machine = machine.get();

    // One argument goes in and two come out: the machine puts the tool's own DOS path in front as
    // argv[0].
    const terminal::RunOutcome outcome = machine->run_tool(fake_tool, {"D:\\SYS\\LINK.DAT"});
    EXPECT_EQ(outcome.tool_status, 7);
    EXPECT_EQ(g_seen.argv,
              (std::vector<std::string>{"D:\\DATA\\ZORVELT\\ZORVELT.EXE", "D:\\SYS\\LINK.DAT"}));
    EXPECT_TRUE(g_seen.gate_installed);
    EXPECT_TRUE(g_seen.dos_installed);

    // Destroying the machine early lets the next check see the gate removed, and the transcript is
    // read only after the run is completely over. g_machine dangles from here until TearDown, so
    // fake_tool must not run again in this test.
    machine.reset();
    EXPECT_EQ(platform::installed_device_gate(), nullptr) << "a machine gone leaves no gate";
    std::ifstream in(m_root / "t.jsonl");
    std::string line;
    std::string last;
    // Keeps just the final line, so records written before the exit event may change without
    // breaking this test. The status in it must be the 7 that fake_tool returned.
    while (std::getline(in, line)) {
        last = line;
    }
    EXPECT_EQ(last, R"({"event":"exit","status":7})");
}

// A tool that runs a command line through the interpreter COMSPEC names.
int echoing_tool(int, const char* const*) {
    // A start value that is not 0: if exec reports success without filling in the code, the tool
    // returns 99 and the test fails.
    std::uint16_t code = 99;
    const std::uint16_t error = platform::dos().exec("I:\\COMMAND.COM", " /c ECHO HELLO", code);
    // Separates a program that could not be started from one that ran and failed: a DOS error of 2
    // comes back as 102, while an exit code of 2 comes back as 2.
    return error != 0 ? 100 + error : code;
}

TEST_F(MachineTest, TheStoresProgramsRunOnIt) {
    terminal::MachineOptions o = options();
    o.transcript = m_root / "t.jsonl";
    std::string error;
    auto machine = terminal::Machine::open(o, error);
    ASSERT_TRUE(machine) << error;
    // The screen is reached without going through the machine and may hold text of an earlier
    // test. Clearing it makes row 0 the place where the output must appear.
    terminal::video_bios_screen().clear();
    EXPECT_EQ(machine->run_tool(echoing_tool, {}).tool_status, 0);
    EXPECT_EQ(terminal::video_bios_screen().row_text(0), "HELLO") << "through the video BIOS";
    machine.reset();
    std::ifstream in(m_root / "t.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    // The closing quote and brace are part of the searched text, so the command line must end
    // exactly there and be the last field of its record.
    EXPECT_NE(text.str().find(R"(ECHO HELLO"})"), std::string::npos) << text.str();
    // In a raw string the two backslashes are two characters, which is how JSON escapes the single
    // one in the DOS path.
    EXPECT_NE(text.str().find(R"("program":"I:\\COMMAND.COM","code":0)"), std::string::npos)
        << text.str();
}

// A tool that has an archiver of the store encode a document, as its
// batch files do.
int encoding_tool(int, const char* const*) {
    std::uint16_t code = 99;
    // The redirection is part of the command line, so the interpreter has to carry it out and the
    // archiver merely writes to its standard output.
    const std::uint16_t error = platform::dos().exec(
        "I:\\COMMAND.COM",
        " /c D:\\DATA\\ZORVELT\\UUEX.EXE D:\\DATA\\MAIL\\NOTE.TXT > D:\\DATA\\MAIL\\NOTE.UUE",
        code);
    return error != 0 ? 100 + error : code;
}

TEST_F(MachineTest, TheStoresArchiversRunOnIt) {
    // The store's folder D is the root of drive D, so this host folder is what the tool sees as
    // D:\DATA\MAIL.
    fs::create_directories(m_root / "store/D/DATA/MAIL");
    const std::string text = "first line\r\nsecond line\r\n";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the machine opens the store.
    std::ofstream(m_root / "store/D/DATA/MAIL/NOTE.TXT", std::ios::binary) << text;
    std::string error;
    auto machine = terminal::Machine::open(options(), error);
    ASSERT_TRUE(machine) << error;
    ASSERT_EQ(machine->run_tool(encoding_tool, {}).tool_status, 0);
    // Debian's uudecode is the peer that reads it back.
    const fs::path out = m_root / "decoded";
    // The -o option sets the output path, so the name written in the encoded file's header does
    // not decide where the result goes.
    const std::string command = "uudecode -o '" + out.string() + "' '" +
                                (m_root / "store/D/DATA/MAIL/NOTE.UUE").string() + "'";
    ASSERT_EQ(test_support::host_status(command), 0);
    std::ifstream in(out, std::ios::binary);
    std::stringstream decoded;
    decoded << in.rdbuf();
    EXPECT_EQ(decoded.str(), text);
}

TEST_F(MachineTest, TheCardOptionOverridesTheSettings) {
    terminal::MachineOptions o = options();
    // SetUp wrote the store with default settings, so LowBattery can only come from this option.
    // It has to reach both the settings and the DOS, which are checked separately below.
    o.card = terminal::CardState::LowBattery;
    std::string error;
    auto machine = terminal::Machine::open(o, error);
    ASSERT_TRUE(machine) << error;
    EXPECT_EQ(machine->settings().card, terminal::CardState::LowBattery);
    EXPECT_EQ(machine->dos().card_state(), terminal::CardState::LowBattery);
}

TEST_F(MachineTest, RefusesAStoreItCannotUse) {
    struct Case {
        const char* what;
        const char* conf; // null: no store folder at all
        const char* says;
    };
    const Case cases[] = {
        {"no store", nullptr, "no terminal store"},
        {"unknown key", "card = ok\ncolour = blue\n", "line 2"},
        {"bad card state", "card = flat\n", "line 1"},
        {"no memory to start with", "card = ok\nmemory = 0\n", "line 2: bad value for \"memory\""},
        {"more memory than DOS has", "memory = 4294967295\n", "line 1: bad value for \"memory\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal::MachineOptions o = options();
        if (c.conf == nullptr) {
            o.store = m_root / "nowhere";
        } else {
            // Opening the stream truncates the file, so nothing of the case before remains; the
            // stream closes at the end of the statement, before the open below reads the file.
            std::ofstream(o.store / "terminal.conf") << c.conf;
        }
        std::string error;
        EXPECT_FALSE(terminal::Machine::open(o, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// The same machine with every drive in memory: the store's programs run on
// it and what they write stays off the disk.
TEST_F(MachineTest, ATerminalInMemoryRunsTheStoresPrograms) {
    terminal::MachineOptions o;
    // A folder that does not exist: the machine has to come up without reading it, and the last
    // check shows that it was not created either.
    o.store = m_root / "nowhere";
    std::string error;
    auto machine = terminal::Machine::open_in_memory(o, terminal::Settings{}, error);
    ASSERT_TRUE(machine) << error;
    g_machine = machine.get();
    EXPECT_EQ(machine->run_tool(echoing_tool, {}).tool_status, 0);
    // The cast is unchecked and is right only because open_in_memory gave every drive a
    // MemoryHost. The null check below would not notice a host of another type.
    auto* d = static_cast<terminal::dos::MemoryHost*>(machine->dos().drive_host('D'));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->get("DATA\\ZORVELT\\LHA.EXE").has_value());
    platform::FileHandle h = 0;
    ASSERT_EQ(machine->dos().create("D:\\NEW.TXT", 0, 0, h), 0);
    machine->dos().close(h);
    EXPECT_TRUE(d->get("NEW.TXT").has_value());
    EXPECT_FALSE(fs::exists(o.store));
}

// A pipe, a folder or a link in place of terminal.conf is refused at once:
// the open never waits for a writer.
TEST_F(MachineTest, RefusesSettingsThatAreNoRegularFile) {
    const fs::path conf = options().store / "terminal.conf";
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas capture nothing. They return
        // void, which ASSERT_EQ needs; a failure in one ends that lambda, not the loop.
        void (*make)(const fs::path& conf);
        const char* says;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
        {"a link",
         [](const fs::path& p) {
             // The link's target is a valid settings file, so the refusal must be about the link
             // itself and not about what it leads to.
             std::ofstream(p.string() + ".real") << "card = ok\n";
             fs::create_symlink(p.string() + ".real", p);
         },
         "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the regular file from SetUp, then the pipe and the folder of earlier cases;
        // mkfifo and create_directory need the name to be free.
        fs::remove_all(conf);
        c.make(conf);
        std::string error;
        EXPECT_FALSE(terminal::Machine::open(options(), error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("terminal.conf"), std::string::npos) << error;
    }
}

// A drive terminal.conf names an image for is that volume: its files, its
// size; an image that is none, or that another run holds, stops the boot
// with the drive named.
TEST_F(MachineTest, MountsTheImagesTheSettingsName) {
    const fs::path store = m_root / "store";
    const fs::path image = m_root / "main.img";
    ASSERT_EQ(test_support::host_status("mkfs.fat -C -F 16 '" + image.string() +
                                        "' 16384 >/dev/null && MTOOLS_SKIP_CHECK=1 "
                                        "MTOOLSRC=/dev/null mmd -i '" +
                                        image.string() + "' ::/DATA"),
              0);
    terminal::Settings settings;
    settings.drive_d_image = image.string();
    std::ofstream(store / "terminal.conf", std::ios::trunc) << terminal::format_settings(settings);
    std::string error;
    {
        auto machine = terminal::Machine::open(options(), error);
        ASSERT_TRUE(machine) << error;
        platform::DiskFree free{};
        ASSERT_EQ(machine->dos().free_space(4, free), 0);
        const std::uint64_t cluster =
            std::uint64_t{free.bytes_per_sector} * free.sectors_per_cluster;
        EXPECT_GT(free.total_clusters * cluster, 15000U * 1024U) << "the volume's size, not 8 MB";
        EXPECT_LE(free.total_clusters * cluster, 16384U * 1024U);
        std::uint8_t attributes = 0;
        EXPECT_EQ(machine->dos().get_attributes("D:\\DATA", attributes), 0);
        EXPECT_NE(machine->dos().get_attributes("D:\\SYS", attributes), 0)
            << "the folder D beside it is not the drive";
        // Held while the machine lives: the store, and the image even
        // through another store that names it.
        EXPECT_FALSE(terminal::Machine::open(options(), error));
        EXPECT_NE(error.find("the store " + store.string() + " is in use"), std::string::npos)
            << error;
        terminal::MachineOptions other = options();
        other.store = m_root / "other";
        fs::create_directories(other.store);
        fs::copy_file(store / "terminal.conf", other.store / "terminal.conf");
        EXPECT_FALSE(terminal::Machine::open(other, error));
        EXPECT_NE(error.find("main unit's image"), std::string::npos) << error;
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
    }
    std::ofstream(image, std::ios::trunc) << std::string(4096, 'x');
    EXPECT_FALSE(terminal::Machine::open(options(), error));
    EXPECT_NE(error.find("main unit's image"), std::string::npos) << error;
}

// The launcher hands the folder watches to a child at the end of a machine
// (to keep the kernel's teardown off the exit path). The child is forked
// while the store's lock is held, so until it has closed what it inherited
// it holds the lock too: a machine opened on the same store right after
// (store init, then the demo's job on it) must still find it free.
TEST_F(MachineTest, TheStoreIsFreeAgainOnceItsMachineIsGone) {
    terminal::close_folder_watches_in_child();
    for (int round = 0; round < 40; ++round) {
        std::string error;
        auto machine = terminal::Machine::open(options(), error);
        ASSERT_TRUE(machine) << "round " << round << ": " << error;
        std::uint8_t attributes = 0;
        EXPECT_EQ(machine->dos().get_attributes("D:\\SYS", attributes), 0) << "a folder watched";
    }
}

} // namespace
