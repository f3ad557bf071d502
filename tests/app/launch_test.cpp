// The e-mail application's part of a run: the linkage file the tool finds
// at its second argument (read back through the terminal's DOS), the file
// gone after the run, and requests refused before anything is written.

#include "core/messages.h"
#include "dos_names.h"
#include "launcher.h"
#include "machine/store_layout.h"
#include "platform/dos.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What the stand-in tool saw when the launcher started it.
struct Seen {
    // Empty means that the tool was not started, which the refusal tests rely on.
    std::vector<std::string> argv;
    std::string linkage; // the file's bytes, read through DOS
    terminal::CardState card = terminal::CardState::Ok;
};
// A plain function stands in for the tool and has no object to report to, so its findings go
// through this global. It must be reset before each run that looks at it.
Seen g_seen;
// Set by the before_run hook of each run. The machine belongs to that run, so the pointer is for
// use inside the tool only.
terminal::Machine* g_machine = nullptr;

// Plays the tool: notes its arguments and the card state, copies the linkage file named by the
// second argument, and records the events of a finished job. With one argument it acts as the
// registration run.
int stand_in_tool(int argc, const char* const* argv) {
    g_seen.argv.assign(argv, argv + argc);
    // Taken before the state is changed for reading below, so the tests see what the launcher had
    // set.
    g_seen.card = g_machine->dos().card_state();
    if (argc > 1) {
        // Read with the card fine, as the tool would before the battery check.
        const terminal::CardState card = g_machine->dos().card_state();
        // A linkage file on the card could not be relied on to open in another state. The state
        // asked for is put back once the file is read.
        g_machine->dos().set_card_state(terminal::CardState::Ok);
        platform::FileHandle h = 0;
        // DOS calls return 0 on success. If the file does not open, the linkage stays empty and
        // the size checks in the tests fail.
        if (platform::dos().open(argv[1], platform::open_mode::kRead, h) == 0) {
            char buffer[4096];
            std::uint16_t done = 0;
            // Reads in pieces until DOS reports no more bytes, so a linkage longer than the buffer
            // is still collected whole.
            while (platform::dos().read(h, buffer, sizeof buffer, done) == 0 && done > 0) {
                g_seen.linkage.append(buffer, done);
            }
            platform::dos().close(h);
        }
        g_machine->dos().set_card_state(card);
    }
    // Ends as a run that did its work: a configured command that ran, or
    // the tool menu registered.
    if (argc > 1) {
        g_machine->events().record(
            {"program_exit",
             {{"program", std::string("I:\\COMMAND.COM")}, {"code", std::int64_t{0}}}});
    } else {
        // Message 25 is stored in Shift-JIS, while events carry UTF-8, hence the conversion.
        g_machine->events().record(
            {"message_box", {{"text", app::sjis_to_utf8(core::message_text(25))}}});
    }
    // The launcher reports this as "started I:\AP\MAIL.EXE" on stdout, which the linkage test
    // looks for.
    g_machine->events().record({"start_program", {{"path", std::string("I:\\AP\\MAIL.EXE")}}});
    return 0;
}

// Reads two bytes with the low one first: 0x34 0x12 gives 0x1234. The casts to unsigned keep a
// byte from 0x80 up from being sign-extended into the other half. The caller makes sure that both
// bytes exist.
std::uint16_t u16_at(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Reads a field of fixed size up to its first NUL. A field filled to the end has none, and then
// the whole field is returned.
std::string text_at(const std::string& b, std::size_t at, std::size_t size) {
    const std::string field = b.substr(at, size);
    return field.substr(0, field.find('\0'));
}

// Lists files and folders below root by relative path, sorted because directory iteration has no
// fixed order. It shows what was added or removed, but not changed contents.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        files.push_back(fs::relative(e.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and the process id keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() /
                 ("zorvelt-launch-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        // Clears what an interrupted earlier process with the same id may have left.
        fs::remove_all(m_root);
        m_store = m_root / "store";
        // An empty string means success; otherwise it is the error text, which the failed check
        // prints.
        ASSERT_EQ(terminal::create_store_layout(m_store, terminal::Settings{}), "");
        fs::create_directories(m_store / "D/DATA/MAIL");
        // Creates an empty script. It exists before the tests take their listings, so it does not
        // count as a change.
        std::ofstream(m_root / "answers.txt").flush();
        g_seen = {};
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Runs zorvelt with a scripted user that has nothing to do.
    int run(std::vector<const char*> args) {
        // Kept in a named variable because the argument list holds only a pointer to its
        // characters.
        const std::string answers = (m_root / "answers.txt").string();
        args.insert(args.begin(), {"zorvelt", "--answers", answers.c_str()});
        const app::ParseOutcome parsed =
            app::parse_command_line(static_cast<int>(args.size()), args.data());
        EXPECT_TRUE(parsed.request) << parsed.output;
        if (!parsed.request) {
            return -1;
        }
        app::Launch launch;
        launch.tool = stand_in_tool;
        launch.before_run = [](terminal::Machine& m) { g_machine = &m; };
        // The streams are emptied so that after a call they hold the output of that run alone.
        m_out.str("");
        m_err.str("");
        return app::run_request(*parsed.request, launch, m_out, m_err);
    }

    // Holds the store, the script and the per-user folder of some tests, so one listing covers
    // every place a run might write to.
    fs::path m_root;
    fs::path m_store;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

// Covers one and several names, both operations, and a linkage path on the card.
TEST_F(Launch, WritesTheLinkageFileTheToolIsStartedWith) {
    // The rows keep pointers into this string, so it must live as long as they do.
    const std::string store = m_store.string();
    struct Case {
        std::vector<const char*> args;
        const char* linkage_path;
        const char* host_file;
        std::uint16_t operation;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {{"--store", store.c_str(), "compress", "--folder", "D:\\DATA\\MAIL", "X.TXT"},
         "D:\\SYS\\MAILLINK.DAT",
         "D/SYS/MAILLINK.DAT",
         1,
         {"X.TXT"}},
        {{"--store", store.c_str(), "compress", "--folder", "D:\\DATA\\MAIL", "A.TXT", "b.ust",
          "C.MEM"},
         "D:\\SYS\\MAILLINK.DAT",
         "D/SYS/MAILLINK.DAT",
         1,
         {"A.TXT", "b.ust", "C.MEM"}},
        {{"--store", store.c_str(), "decompress", "--folder", "D:\\DATA\\MAIL", "ARC.LZH"},
         "D:\\SYS\\MAILLINK.DAT",
         "D/SYS/MAILLINK.DAT",
         2,
         {"ARC.LZH"}},
        {{"--store", store.c_str(), "compress", "--folder", "A:\\DATA\\CARD", "--linkage",
          "A:\\LINK.DAT", "X.TXT"},
         "A:\\LINK.DAT",
         "A/LINK.DAT",
         1,
         {"X.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkage_path + std::string(" ") + c.entries.front());
        g_seen = {};
        ASSERT_EQ(run(c.args), 0) << m_err.str();
        ASSERT_EQ(g_seen.argv,
                  (std::vector<std::string>{"D:\\DATA\\ZORVELT\\ZORVELT.EXE", c.linkage_path}));
        const std::string& b = g_seen.linkage;
        // The fixed part takes 425 bytes and each name 13, room for 8 + 1 + 3 characters and a
        // NUL. One name gives 438 bytes, three give 464.
        ASSERT_EQ(b.size(), 425 + 13 * c.entries.size());
        EXPECT_EQ(u16_at(b, 18), c.entries.size());
        // 1 stands for compress and 2 for decompress, as the table shows.
        EXPECT_EQ(u16_at(b, 22), c.operation);
        EXPECT_EQ(text_at(b, 88, 64), "I:\\AP\\MAIL.EXE");
        // The text fields adjoin: 88 + 64 = 152 and 152 + 247 = 399. Index 4 is the folder only
        // because every row starts with --store, its value, the command and --folder.
        EXPECT_EQ(text_at(b, 152, 247), c.args[4]); // the --folder value
        // The first name is stored twice, here in the fixed part and again as the first entry of
        // the list.
        EXPECT_EQ(text_at(b, 399, 13), c.entries.front());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(text_at(b, 425 + 13 * i, 13), c.entries[i]);
        }
        EXPECT_FALSE(fs::exists(m_store / c.host_file)) << "the file is removed after the run";
        EXPECT_NE(m_out.str().find("started I:\\AP\\MAIL.EXE"), std::string::npos) << m_out.str();
    }
}

// A registration has no documents to pass on, so there is no second argument and no linkage file.
TEST_F(Launch, RegisterStartsTheToolWithItsPathAlone) {
    ASSERT_EQ(run({"--store", m_store.string().c_str(), "register"}), 0) << m_err.str();
    EXPECT_EQ(g_seen.argv, (std::vector<std::string>{"D:\\DATA\\ZORVELT\\ZORVELT.EXE"}));
    EXPECT_FALSE(fs::exists(m_store / "D/SYS/MAILLINK.DAT"));
}

// The linkage file lies on the very card that is to have a low battery, so the order of steps
// matters: write it, set the state, start the tool, and remove it at the end all the same.
TEST_F(Launch, TheRunMeetsTheCardInTheStateAskedFor) {
    ASSERT_EQ(run({"--store", m_store.string().c_str(), "--card", "low-battery", "compress",
                   "--folder", "A:\\DATA\\CARD", "--linkage", "A:\\LINK.DAT", "X.TXT"}),
              0)
        << m_err.str();
    EXPECT_EQ(g_seen.card, terminal::CardState::LowBattery);
    // 425 + 13 for the one name: the file arrived complete.
    EXPECT_EQ(g_seen.linkage.size(), 438U) << "written while the card was still fine";
    EXPECT_FALSE(fs::exists(m_store / "A/LINK.DAT"));
}

// Each row has one bad part: a document name, the second of two names, the folder or the linkage
// path.
TEST_F(Launch, InvalidNamesAreRefusedBeforeAnythingIsWritten) {
    const std::string store = m_store.string();
    const std::vector<std::vector<const char*>> cases{
        {"compress", "--folder", "D:\\DATA\\MAIL", "A|B.TXT"},
        {"compress", "--folder", "D:\\DATA\\MAIL", "X.TXT", "TOOLONGNAME.TXT"},
        {"compress", "--folder", "D:\\MAIL", "X.TXT"},
        {"compress", "--folder", "D:\\DATA\\A>B", "X.TXT"},
        {"decompress", "--folder", "D:\\DATA\\MAIL", "A B.LZH"},
        {"compress", "--folder", "D:\\DATA\\MAIL", "--linkage", "C:\\L.DAT", "X.TXT"},
        {"compress", "--folder", "D:\\DATA\\MAIL", "--linkage", "A:\\L?.DAT", "X.TXT"},
    };
    // Taken before any run and compared after all of them, so a file or folder made by any refused
    // request shows up.
    const std::vector<std::string> before = tree(m_root);
    // Without --store the per-user store would be made: it must not be.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string saved_value = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        for (bool with_store : {true, false}) {
            std::vector<const char*> full = args;
            if (with_store) {
                full.insert(full.begin(), {"--store", store.c_str()});
            }
            EXPECT_EQ(run(full), 2);
            EXPECT_NE(m_err.str().find("zorvelt: "), std::string::npos);
            // SetUp emptied the findings and nothing resets them here, so this covers all runs up
            // to now.
            EXPECT_TRUE(g_seen.argv.empty()) << "the tool was started";
        }
    }
    if (saved != nullptr) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(tree(m_root), before);
}

// Two runs are needed: the first creates the store, and the second must accept it as it is.
TEST_F(Launch, WithoutStoreThePerUserStoreIsMadeOnFirstUse) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string saved_value = saved != nullptr ? saved : "";
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    EXPECT_EQ(app::default_store_folder(), m_root / "data" / "zorvelt");
    // The statuses are kept and checked only after the environment has been restored.
    const int first = run({"register"});
    const int second = run({"register"});
    if (saved != nullptr) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(first, 0) << m_err.str();
    EXPECT_EQ(second, 0) << "the second run uses the store the first made: " << m_err.str();
    EXPECT_TRUE(fs::exists(m_root / "data/zorvelt/terminal.conf"));
    // SetUp made no such folder here, only in the test's own store, so the first run must have
    // created it along with its record file.
    EXPECT_TRUE(fs::exists(m_root / "data/zorvelt/D/DATA/MAIL/DIRINFO.SYS"));
    EXPECT_EQ(g_seen.argv, (std::vector<std::string>{"D:\\DATA\\ZORVELT\\ZORVELT.EXE"}));
}

TEST_F(Launch, AStoreThatCannotBeUsedGivesOne) {
    // Replaces the whole settings file with a value that is no card state. The error has to name
    // the file.
    std::ofstream(m_store / "terminal.conf") << "card = sideways\n";
    EXPECT_EQ(run({"--store", m_store.string().c_str(), "register"}), 1);
    EXPECT_NE(m_err.str().find("terminal.conf"), std::string::npos) << m_err.str();
    // A store named by --store has to exist. Unlike the per-user store, it is not made on first
    // use.
    EXPECT_EQ(run({"--store", (m_root / "none").string().c_str(), "register"}), 1);
    EXPECT_TRUE(g_seen.argv.empty());
}

// Refused with status 2, and the named file or folder must come through with the same name and the
// same bytes.
TEST_F(Launch, ALinkagePathThatNamesSomethingThereIsRefused) {
    // Mended: the launcher truncated whatever --linkage named, wrote the
    // linkage into it and deleted it after the run.
    std::ofstream(m_store / "D/DATA/MAIL/NOTE.TXT") << "the user's note\r\n";
    // The length is given because the text contains NULs, at which a plain literal would end.
    // These are the signature and a record count of zero.
    std::ofstream(m_store / "D/DATA/MAIL/DIRINFO.SYS") << std::string("AFCH\0\0\0\0", 8);
    std::ofstream(m_store / "D/SYS/MAILLINK.DAT") << "left by an earlier run";
    const std::string store = m_store.string();
    struct Case {
        const char* path;
        const char* host; // under the store
    };
    // A document, a record file in lower case, a file on the system drive and a folder. The second
    // row shows that case does not hide an existing file.
    const Case cases[] = {
        {"D:\\DATA\\MAIL\\NOTE.TXT", "D/DATA/MAIL/NOTE.TXT"},
        {"d:\\data\\mail\\dirinfo.sys", "D/DATA/MAIL/DIRINFO.SYS"},
        {"I:\\COMMAND.COM", "I/COMMAND.COM"},
        {"D:\\DATA\\MAIL", "D/DATA/MAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(fs::exists(m_store / c.host));
        // The listing catches files that come or go in the mail folder, while the bytes below
        // catch a change inside the named file.
        const std::vector<std::string> before = tree(m_store / "D/DATA/MAIL");
        std::string bytes;
        // A folder has no bytes to compare, so for the last row only its existence and the listing
        // count.
        if (fs::is_regular_file(m_store / c.host)) {
            std::ifstream in(m_store / c.host, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        g_seen = {};
        EXPECT_EQ(run({"--store", store.c_str(), "compress", "--folder", "D:\\DATA\\MAIL",
                       "--linkage", c.path, "NOTE.TXT"}),
                  2);
        EXPECT_NE(m_err.str().find("--linkage"), std::string::npos) << m_err.str();
        EXPECT_TRUE(g_seen.argv.empty()) << "the tool was started";
        ASSERT_TRUE(fs::exists(m_store / c.host));
        if (fs::is_regular_file(m_store / c.host)) {
            std::ifstream in(m_store / c.host, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
        }
        EXPECT_EQ(tree(m_store / "D/DATA/MAIL"), before);
    }
    // The launcher's own place is its own: a file left there is replaced.
    EXPECT_EQ(run({"--store", store.c_str(), "compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"}),
              0)
        << m_err.str();
    // The leftover text was replaced and not appended to: 425 + 13 for one name.
    EXPECT_EQ(g_seen.linkage.size(), 438U);
}

// The names of the counted records of a DIRINFO.SYS on the host.
std::set<std::string> record_names_of(const fs::path& dirinfo) {
    std::ifstream in(dirinfo, std::ios::binary);
    const std::string b(std::istreambuf_iterator<char>(in), {});
    std::set<std::string> names;
    // Shorter than the signature and the count, so there is nothing to read; a missing file ends
    // here as well.
    if (b.size() < 8) {
        return names;
    }
    // The count is 32 bits wide with the low half first, put together from the halves at 4 and 6.
    const std::uint32_t count = u16_at(b, 4) | static_cast<std::uint32_t>(u16_at(b, 6)) << 16;
    // Records of 75 bytes follow the 8 of the header. The size test keeps a count larger than the
    // file from reading past its end: the first record needs 8 + 75 = 83 bytes.
    for (std::uint32_t i = 0; i < count && 8 + 75 * (i + 1) <= b.size(); ++i) {
        names.insert(text_at(b, 8 + 75 * i, 13));
    }
    return names;
}

TEST_F(Launch, EveryFolderIsInStepWithItsFilesBeforeTheToolStarts) {
    // Files added and removed on the host behind the terminal's back: a
    // record of a file that is gone, a file without a record, in every
    // folder of both media (the card's only while it can be used).
    std::string stale = std::string("AFCH\x01\0\0\0", 8) + "GONE.TXT";
    // Pads the single record to its full 75 bytes, so its name ends in NULs and the file agrees
    // with its count of one.
    stale.resize(8 + 75, '\0');
    // Each folder gets both kinds of mismatch, a record for the missing GONE.TXT and an unrecorded
    // NEW.TXT.
    for (const char* folder : {"D/DATA/MAIL", "D/DATA/OTHER", "A/DATA/CARD"}) {
        fs::create_directories(m_store / folder);
        std::ofstream(m_store / folder / "DIRINFO.SYS", std::ios::binary) << stale;
        std::ofstream(m_store / folder / "NEW.TXT") << "new";
    }
    const std::string store = m_store.string();
    // Register names no folder at all, so the records can only be right if every folder was
    // brought in step.
    ASSERT_EQ(run({"--store", store.c_str(), "--card", "absent", "register"}), 0) << m_err.str();
    for (const char* folder : {"D/DATA/MAIL", "D/DATA/OTHER"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(record_names_of(m_store / folder / "DIRINFO.SYS"),
                  std::set<std::string>{"NEW.TXT"});
    }
    // An absent card must be left alone, so its stale record is still there. This also shows that
    // the helper can see one.
    EXPECT_EQ(record_names_of(m_store / "A/DATA/CARD/DIRINFO.SYS"),
              std::set<std::string>{"GONE.TXT"})
        << "the card was not there";
    // The same store once more without --card: now the card can be used, and its folder is brought
    // in step too.
    ASSERT_EQ(run({"--store", store.c_str(), "register"}), 0) << m_err.str();
    EXPECT_EQ(record_names_of(m_store / "A/DATA/CARD/DIRINFO.SYS"),
              std::set<std::string>{"NEW.TXT"});
}

} // namespace
