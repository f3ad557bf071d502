// `store sync` and `store list` on a fresh store: a file put into a folder
// behind the store's back gets a record, and the listing shows titles in
// UTF-8 with size and date.

#include "docstore/store.h"
#include "docstore/sync.h"
#include "dos/dos_machine.h"
#include "launcher.h"
#include "platform/dos.h"
#include "store_commands.h"
#include "store_sync.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs store commands through app::run_request against a terminal store made afresh in the
// temporary folder for each test, and checks exit status, stdout and stderr. SetUp makes the
// store, run() fills in a request and catches what it prints, and the tests change files on the
// host between commands to see what list, sync and repair make of them. The derived fixture
// StoreInStep applies the same change to two copies of that store, lets the launcher's
// synchronisation work on one and a direct docstore call on the other, and compares the results.
// Its cases share one installed DOS machine, so one Booted has to end before the next begins.
class StoreCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run side by side in separate
        // processes out of each other's store. The id can come round again, so what an earlier
        // process left under the same path is removed first.
        m_root = fs::temp_directory_path() /
                 ("zorvelt-storecmd-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body but still call TearDown, so
        // no test runs on a half-made store.
        ASSERT_EQ(run(app::Command::StoreInit, ""), 0) << m_err.str();
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Runs one command on the test's store and returns its exit status. Both streams are emptied
    // first, so m_out and m_err hold the output of the latest run alone; a test that needs earlier
    // output must copy it before the next call. Without a card argument the request carries no
    // card state.
    int run(app::Command command, const std::string& folder,
            std::optional<terminal::CardState> card = {}) {
        app::Request r;
        r.command = command;
        r.card = card;
        // The store commands are given the folder as store and StoreInit as init_dir; filling in
        // both lets one helper serve them all.
        r.store = m_root.string();
        r.init_dir = m_root.string();
        r.folder = folder;
        m_out.str("");
        m_err.str("");
        return app::run_request(r, app::Launch{}, m_out, m_err);
    }

    fs::path m_root;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(StoreCommands, ListWithoutAFolderNamesTheFoldersInTheDialogsOrder) {
    // Both folders are made on the host alone and no sync is run, so the listing has to find them
    // by itself. AAA makes the sixth folder on D: beside the five a fresh store has.
    fs::create_directories(m_root / "A/DATA/CARDDOCS");
    fs::create_directories(m_root / "D/DATA/AAA");
    ASSERT_EQ(run(app::Command::StoreList, ""), 0) << m_err.str();
    // The outbox and inbox first, the system folder last, the rest by
    // name; a folder made on the host is listed once the store knows it.
    EXPECT_EQ(m_out.str(), "D:\\DATA: 6 folders\n"
                           "D:\\DATA\\送信BOX\nD:\\DATA\\受信BOX\nD:\\DATA\\AAA\n"
                           "D:\\DATA\\MAIL\nD:\\DATA\\ZORVELT\nD:\\DATA\\システム\n"
                           "A:\\DATA: 1 folder\nA:\\DATA\\CARDDOCS\n");

    // The same listing with the card absent. The folder A/DATA/CARDDOCS is still there on the
    // host, so its absence from the output comes from the card state and not from a missing
    // folder.
    app::Request r;
    r.command = app::Command::StoreList;
    r.store = m_root.string();
    r.card = terminal::CardState::Absent;
    m_out.str("");
    ASSERT_EQ(app::run_request(r, app::Launch{}, m_out, m_err), 0) << m_err.str();
    EXPECT_EQ(m_out.str().find("A:\\DATA"), std::string::npos) << "no card, no card folders";
}

TEST_F(StoreCommands, SyncRegistersANewFileAndListShowsIt) {
    // The state before the change: X.TXT is unknown and a document of the fresh store is shown by
    // its Japanese title, so the later match on X.TXT can only come from the sync.
    ASSERT_EQ(run(app::Command::StoreList, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_EQ(m_out.str().find("X.TXT"), std::string::npos);
    EXPECT_NE(m_out.str().find("買い物メモ"), std::string::npos) << m_out.str();

    // Binary mode writes the bytes as they stand: five letters, CR and LF make the 7 that the row
    // below expects as size. The unnamed stream closes at the end of the statement, so the file is
    // complete before the sync reads the folder.
    std::ofstream(m_root / "D/DATA/MAIL/X.TXT", std::ios::binary) << "hello\r\n";
    ASSERT_EQ(run(app::Command::StoreSync, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("1 new"), std::string::npos) << m_out.str();

    // The folder is given in lower case here and in upper case to the sync, so both spellings must
    // lead to the same folder.
    ASSERT_EQ(run(app::Command::StoreList, "d:\\data\\mail"), 0) << m_err.str();
    // A text file without a title of its own is listed by its bracketed name.
    const std::regex row(R"(X\.TXT +7  \d{4}-\d\d-\d\d \d\d:\d\d  \(X\.TXT\))");
    EXPECT_TRUE(std::regex_search(m_out.str(), row)) << m_out.str();

    // Nothing changed since the first sync, so the record made then has to be recognised as that
    // of X.TXT and not be added again.
    ASSERT_EQ(run(app::Command::StoreSync, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("0 new"), std::string::npos) << "a second sync adds nothing";
}

// A folder's list takes 500 documents. With 503 files, 500 are registered and 3 are left out, and
// the command reports both: the work done on stdout, the shortfall on stderr and in the exit
// status.
TEST_F(StoreCommands, SyncOfAFolderPastItsLimitNamesTheFilesLeftUnlistedAndFails) {
    fs::create_directories(m_root / "D/DATA/MANY");
    for (int i = 0; i < 503; ++i) {
        std::ofstream(m_root / "D/DATA/MANY" / ("F" + std::to_string(i) + ".TXT"), std::ios::binary)
            << i;
    }
    // Status 5 although 500 files were registered: a partly finished sync must not look like
    // success to a script. The counts are checked after it all the same, as EXPECT does not end
    // the test.
    EXPECT_EQ(run(app::Command::StoreSync, "D:\\DATA\\MANY"), 5);
    EXPECT_NE(m_out.str().find("500 documents registered (500 new"), std::string::npos)
        << m_out.str();
    // The pattern takes any number after F, because the test does not fix which three files are
    // left out, only how many.
    const std::regex left(R"(left out F\d+\.TXT: the folder's list is full \(500 documents\))");
    // sregex_iterator keeps iterators into the string it searches. m_out.str() returns a
    // temporary, so the text needs a named copy that outlives the loop over the matches.
    const std::string out = m_out.str();
    EXPECT_EQ(
        std::distance(std::sregex_iterator(out.begin(), out.end(), left), std::sregex_iterator()),
        3)
        << out;
    EXPECT_NE(m_err.str().find("3 files in D:\\DATA\\MANY not registered"), std::string::npos)
        << m_err.str();
}

TEST_F(StoreCommands, ListShowsNamesInUtf8AndCountsInEnglish) {
    fs::create_directories(m_root / "D/DATA/ONE");
    // Six bytes of content, the size the row shows. The name takes 8 screen columns, two for each
    // of the two kanji and four for ".TXT", so padding by UTF-8 bytes (10) or by characters (6)
    // would put the size in the wrong place.
    std::ofstream(m_root / "D/DATA/ONE/資料.TXT", std::ios::binary) << "memo\r\n";
    ASSERT_EQ(run(app::Command::StoreSync, "D:\\DATA\\ONE"), 0) << m_err.str();
    ASSERT_EQ(run(app::Command::StoreList, "D:\\DATA\\ONE"), 0) << m_err.str();
    // The name padded to twelve screen columns: a double-byte character is two.
    const std::regex row(R"(^D:\\DATA\\ONE: 1 document\n資料\.TXT      +6  \d{4}-)");
    // The pattern begins with the heading, so it also checks the singular "1 document" and that
    // the row follows it directly.
    EXPECT_TRUE(std::regex_search(m_out.str(), row)) << m_out.str();
}

// Compares the whole output, so order and wording count: first the totals, then registered,
// dropped and left-out files. The fresh folder has 3 documents; one is removed and two usable
// names are added, which gives 3 - 1 + 2 = 4.
TEST_F(StoreCommands, SyncSaysWhatItRegisteredDroppedAndLeftOut) {
    const fs::path mail = m_root / "D/DATA/MAIL";
    std::ofstream(mail / "資料.TXT") << "new\r\n";
    // Twelve bytes before the dot, where a DOS name may have 8. The file is reported and left out,
    // not registered under a shortened name.
    std::ofstream(mail / "longfilename.txt") << "x";
    std::ofstream(mail / "A B.TXT") << "x";
    std::ofstream(mail / "\u2603.TXT") << "x"; // a snowman: no Shift-JIS for it
    std::ofstream(mail / "lower.txt") << "x";  // DOS matches names case-blind: shown
    // Removes the file but not its record in the list, which is what the sync has to notice and
    // drop.
    fs::remove(mail / "SHOPPING.MEM");
    // Status 0 although three files are left out: names that DOS cannot hold are reported on
    // stdout and do not count as failure, unlike files that find the list full.
    ASSERT_EQ(run(app::Command::StoreSync, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_EQ(m_out.str(),
              "D:\\DATA\\MAIL: 4 documents registered (2 new, 1 dropped)\n"
              "registered 資料.TXT\n"
              "registered LOWER.TXT\n"
              "dropped the record of SHOPPING.MEM: its file is gone\n"
              "left out A B.TXT: not a DOS name: it holds \" \"\n"
              "left out longfilename.txt: not a DOS name: the name before the \".\" has more "
              "than 8 bytes\n"
              "left out \u2603.TXT: not Shift-JIS: its name holds a character Shift-JIS lacks\n");
    EXPECT_EQ(m_err.str(), "");
}

// A list that cannot be read: list and sync say so and point at repair,
// which keeps the damaged file, rebuilds the list with the titles the files
// carry, and says what it did.
TEST_F(StoreCommands, RepairKeepsADamagedListAndRebuildsIt) {
    const fs::path mail = m_root / "D/DATA/MAIL";
    const std::string garbage = "garbage that is no list at all";
    // Truncation replaces the whole list, header included, so no part of the old records is left
    // to read.
    std::ofstream(mail / "DIRINFO.SYS", std::ios::binary | std::ios::trunc) << garbage;
    // The command as the messages must quote it, with the folder filled in, so that a user can
    // copy it as it stands.
    const std::string pointer = "\"zorvelt store repair D:\\DATA\\MAIL\"";
    // The same damage gives two statuses: 5 from the listing and 1 from the sync. Both messages
    // have to name the repair command.
    EXPECT_EQ(run(app::Command::StoreList, "D:\\DATA\\MAIL"), 5);
    EXPECT_NE(m_err.str().find("cannot be read"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find(pointer), std::string::npos) << m_err.str();
    EXPECT_EQ(run(app::Command::StoreSync, "D:\\DATA\\MAIL"), 1);
    EXPECT_NE(m_err.str().find(pointer), std::string::npos) << m_err.str();

    ASSERT_EQ(run(app::Command::StoreRepair, "D:\\DATA\\MAIL"), 0) << m_err.str();
    // Copied because several checks follow on the repair's output and later calls of run() empty
    // m_out.
    const std::string said = m_out.str();
    EXPECT_NE(said.find("the document list could not be read; kept it as DIRINFO.001"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("3 documents registered"), std::string::npos) << said;
    // The two kinds of title after a rebuild: REPORT.UST carries its title inside the file and
    // gets it back, while NOTE.TXT has none inside and falls back on its bracketed name.
    EXPECT_NE(said.find("registered REPORT.UST: 月例報告（１２月）"), std::string::npos) << said;
    EXPECT_NE(said.find("registered NOTE.TXT: (NOTE.TXT)"), std::string::npos) << said;
    std::ifstream kept(mail / "DIRINFO.001", std::ios::binary);
    // The kept file must match the damaged list byte for byte, so that repairing destroys nothing
    // that might still be recovered from it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              garbage);

    ASSERT_EQ(run(app::Command::StoreList, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("3 documents"), std::string::npos) << m_out.str();
    // The kept copy lies in the same folder as the documents, so the listing has to pass over it.
    // The count of 3 above would also be wrong if it were taken for a document.
    EXPECT_EQ(m_out.str().find("DIRINFO.001"), std::string::npos) << "listed as a document";
    // A second repair finds the rebuilt list readable, which shows that the first one wrote a
    // sound list and that repeating the command does no harm.
    ASSERT_EQ(run(app::Command::StoreRepair, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("nothing to repair"), std::string::npos) << m_out.str();
}

// On sound lists a repair says there was nothing to repair and what the
// synchronisation after it changed, not every record as if made anew.
TEST_F(StoreCommands, RepairOfSoundListsSaysWhatChanged) {
    // The exact text on an untouched store: both counts are 0 and no line names a single document.
    ASSERT_EQ(run(app::Command::StoreRepair, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_EQ(m_out.str(), "D:\\DATA\\MAIL: its lists can be read; nothing to repair\n"
                           "D:\\DATA\\MAIL: 3 documents registered (0 new, 0 dropped)\n");
    // One file added and one removed leave the total at 3, so only the two counts and the lines
    // after them show that anything changed.
    std::ofstream(m_root / "D/DATA/MAIL/NEW.TXT") << "new";
    fs::remove(m_root / "D/DATA/MAIL/NOTE.TXT");
    ASSERT_EQ(run(app::Command::StoreRepair, "D:\\DATA\\MAIL"), 0) << m_err.str();
    EXPECT_EQ(m_out.str(), "D:\\DATA\\MAIL: its lists can be read; nothing to repair\n"
                           "D:\\DATA\\MAIL: 3 documents registered (1 new, 1 dropped)\n"
                           "registered NEW.TXT\n"
                           "dropped the record of NOTE.TXT: its file is gone\n");
    EXPECT_EQ(m_err.str(), "");
}

// --card holds for the commands on one folder as for every other: a card
// absent for this run has no folders, and one write-protected takes no
// records.
TEST_F(StoreCommands, TheFolderCommandsTakeTheCardStateGiven) {
    fs::create_directories(m_root / "A/DATA/CARD");
    std::ofstream(m_root / "A/DATA/CARD/NOTE.TXT") << "note";
    // The list that a sync would create in the card folder. Its absence is how the test sees that
    // a refused command wrote nothing.
    const fs::path list = m_root / "A/DATA/CARD/DIRINFO.SYS";
    // With the card absent, the three commands must all fail with status 1, name the folder on
    // stderr and print nothing on stdout, although the folder exists on the host.
    for (const app::Command command :
         {app::Command::StoreSync, app::Command::StoreList, app::Command::StoreRepair}) {
        SCOPED_TRACE(static_cast<int>(command));
        EXPECT_EQ(run(command, "A:\\DATA\\CARD", terminal::CardState::Absent), 1);
        EXPECT_NE(m_err.str().find("A:\\DATA\\CARD"), std::string::npos) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
        EXPECT_FALSE(fs::exists(list));
    }
    // A write-protected card is a case of its own: the folder can be seen, but the sync needs to
    // write its records, so it fails and says why.
    EXPECT_EQ(run(app::Command::StoreSync, "A:\\DATA\\CARD", terminal::CardState::WriteProtected),
              1);
    EXPECT_NE(m_err.str().find("write-protected"), std::string::npos) << m_err.str();
    EXPECT_FALSE(fs::exists(list));
    // The same folder with a usable card succeeds, so the refusals above came from the card state
    // given and not from the folder or its file.
    ASSERT_EQ(run(app::Command::StoreSync, "A:\\DATA\\CARD", terminal::CardState::Ok), 0)
        << m_err.str();
    EXPECT_NE(m_out.str().find("registered NOTE.TXT"), std::string::npos) << m_out.str();
    ASSERT_EQ(run(app::Command::StoreList, "A:\\DATA\\CARD"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("NOTE.TXT"), std::string::npos) << m_out.str();
}

// Names no store in the request, so the command makes one in the default place. The note about it
// must go to stderr, because stdout holds the listing that a script would read.
TEST_F(StoreCommands, TheFirstUseNoteGoesToStderr) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string saved_value = saved != nullptr ? saved : "";
    // Leads the default store into the test's own folder, so the user's real store is left alone
    // and TearDown removes the new one.
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    app::Request r;
    r.command = app::Command::StoreList;
    r.folder = "D:\\DATA\\MAIL";
    m_out.str("");
    m_err.str("");
    // The status is kept and checked only after the environment is restored, so the changed
    // variable does not reach other tests in this process.
    const int status = app::run_request(r, app::Launch{}, m_out, m_err);
    if (saved != nullptr) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        // A variable that was not set is removed again; setting it to an empty string would leave
        // it present in the environment.
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(status, 0) << m_err.str();
    // starts_with shows that nothing, the note included, comes before the listing's heading.
    EXPECT_TRUE(m_out.str().starts_with("D:\\DATA\\MAIL: 3 documents\n")) << m_out.str();
    EXPECT_TRUE(m_err.str().starts_with("made a terminal store in ")) << m_err.str();
}

// Tells two refusals apart: status 2 for a path that can be no document folder (outside DATA, or
// with a character DOS forbids in names), and status 1 for a well-formed path with no folder
// behind it.
TEST_F(StoreCommands, RefusesFoldersItCannotUse) {
    for (app::Command command : {app::Command::StoreSync, app::Command::StoreList}) {
        EXPECT_EQ(run(command, "D:\\MAIL"), 2);
        EXPECT_EQ(run(command, "D:\\DATA\\A|B"), 2);
        EXPECT_EQ(run(command, "D:\\DATA\\NOPE"), 1);
        EXPECT_NE(m_err.str().find("no folder"), std::string::npos) << m_err.str();
        // A mistyped folder name must not make the folder, neither by listing nor by synchronising
        // it.
        EXPECT_FALSE(fs::exists(m_root / "D/DATA/NOPE"));
    }
}

// The launcher's synchronisation before each start passes over a folder
// whose lists are in step, and must come to the lists a synchronisation
// makes, whatever changed behind the store's back (the times tell nothing:
// a copied store keeps a folder's time equal to its list's).
class StoreInStep : public StoreCommands {
protected:
    // A copy of the fresh store with `change` made to its MAIL folder, then
    // the folder's and its list's times made equal.
    fs::path changed_copy(const std::string& name,
                          const std::function<void(const fs::path&)>& change) {
        // The copy lies beside m_root, not in it. Inside, the recursive copy would run into its
        // own target; beside it, removing m_root does not remove the copy, which is why m_copies
        // exists.
        const fs::path copy = m_root.string() + "-" + name;
        fs::remove_all(copy);
        fs::copy(m_root, copy, fs::copy_options::recursive);
        // Noted before the change is made, so TearDown removes the copy even if a later step
        // throws.
        m_copies.push_back(copy);
        const fs::path mail = copy / "D/DATA/MAIL";
        {
            // Changes may go through platform::dos(), for example to set an attribute, so a
            // machine on this copy is installed while they run. It ends before the times are set,
            // so the times come last.
            Booted dos(copy);
            change(mail);
        }
        // An hour in the past, so that a list written again during the test gets a clearly
        // different time, however coarse the file system's clock is. The change must leave MAIL
        // and its DIRINFO.SYS in place, as last_write_time throws on a missing file.
        const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(mail / "DIRINFO.SYS", when);
        fs::last_write_time(mail, when);
        return copy;
    }
    void TearDown() override {
        for (const fs::path& copy : m_copies) {
            fs::remove_all(copy);
        }
        StoreCommands::TearDown();
    }

    // The DOS of a store, installed while it lives.
    struct Booted {
        explicit Booted(const fs::path& root) : dos(root, terminal::Settings{}, nullptr, nullptr) {
            platform::install_dos(&dos);
        }
        // Runs before the member dos is destroyed, so the installed pointer never refers to a dead
        // machine. It installs none instead of the previous one, so two of these must not be
        // nested.
        ~Booted() { platform::install_dos(nullptr); }
        // The installed pointer is the address of this object's own member, and the destructor of
        // a copy would uninstall it too early.
        Booted(const Booted&) = delete;
        Booted& operator=(const Booted&) = delete;
        terminal::DosMachine dos;
    };

    // Every file of the folder, name -> bytes.
    static std::map<std::string, std::string> contents(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
            std::ifstream in(e.path(), std::ios::binary);
            // The map sorts by name, so two folders compare equal whatever order the directory
            // entries come in.
            files[e.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    std::vector<fs::path> m_copies;
};

TEST_F(StoreInStep, EqualTimesGiveTheListsASynchronisationMakes) {
    const auto write = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    const auto append = [](const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
    };
    // Each case pairs a change to the MAIL folder with whether the launcher may leave DIRINFO.SYS
    // unwritten after it. The lambdas hold references to write and append, which live as long as
    // the table.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool passed_over; // DIRINFO.SYS left unwritten
    } cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"added", [&](const fs::path& mail) { write(mail / "NEW.TXT", "new\r\n"); }, false},
        {"removed", [](const fs::path& mail) { fs::remove(mail / "NOTE.TXT"); }, false},
        {"hidden",
         [](const fs::path&) {
             platform::dos().set_attributes("D:\\DATA\\MAIL\\NOTE.TXT",
                                            platform::attribute::kHidden);
         },
         false},
        // The launcher's synchronisation deletes no file: one nothing names
        // stays, and changes nothing to synchronise.
        {"stray address file", [&](const fs::path& mail) { write(mail / "X.ADR", "x"); }, true},
        {"removed, and a stray address file",
         [&](const fs::path& mail) {
             fs::remove(mail / "NOTE.TXT");
             write(mail / "X.ADR", "x");
         },
         false},
        {"list too long", [&](const fs::path& mail) { append(mail / "DIRINFO.SYS", "xx"); }, false},
        {"address list too long", [&](const fs::path& mail) { append(mail / "ADRINFO.SYS", "x"); },
         false},
        {"no address list", [](const fs::path& mail) { fs::remove(mail / "ADRINFO.SYS"); }, false},
        {"record twice",
         [&](const fs::path& mail) {
             std::ifstream in(mail / "DIRINFO.SYS", std::ios::binary);
             // The extra parentheses round the first iterator keep this from being read as the
             // declaration of a function.
             std::string list((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
             list += list.substr(8, 75); // the first record again, counted
             // The count is a little-endian number at offset 4, so raising its low byte takes it
             // from 3 to 4. The list grows from 8 + 3 * 75 = 233 to 308 bytes, so its length still
             // agrees with its count and only the repeated record is wrong.
             list[4] = static_cast<char>(list[4] + 1);
             write(mail / "DIRINFO.SYS", list);
         },
         false},
        // The synchronisation matches names case-blind and keeps the
        // record as it is: nothing to write.
        {"lower-case record",
         [&](const fs::path& mail) {
             // Opened for reading and writing without truncation, so one byte changes and the rest
             // of the list stays. Offset 8 is the first byte after the header, where the first
             // record's name begins.
             std::fstream io(mail / "DIRINFO.SYS", std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(8);
             io.put('n'); // the first record, NOTE.TXT, as nOTE.TXT
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies start from the same store and get the same change, so a difference at the
        // end can only come from the way they were synchronised.
        const fs::path ours = changed_copy(std::string(c.name) + "-ours", c.change);
        const fs::path reference = changed_copy(std::string(c.name) + "-ref", c.change);
        const fs::file_time_type before = fs::last_write_time(ours / "D/DATA/MAIL/DIRINFO.SYS");
        {
            Booted dos(ours);
            app::sync_whole_store(false);
        }
        {
            Booted dos(reference);
            // The docstore functions take no store as argument, so the state is reset before and
            // after this run to keep what belongs to one copy from being used for another.
            docstore::reset_store_state();
            docstore::init_store();
            docstore::sync_documents("D:\\DATA\\MAIL", nullptr, docstore::AddressFiles::Keep);
            docstore::reset_store_state();
        }
        EXPECT_EQ(contents(ours / "D/DATA/MAIL"), contents(reference / "D/DATA/MAIL"));
        // The time set by changed_copy is still there only if the list was not written. Equal
        // contents alone would not show whether the launcher passed the folder over.
        EXPECT_EQ(fs::last_write_time(ours / "D/DATA/MAIL/DIRINFO.SYS") == before, c.passed_over);
    }
}

// The folder list likewise: read as it is only when synchronising it would
// leave it so.
TEST_F(StoreInStep, TheFolderListIsReadAsItIsOnlyWhenInStep) {
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool passed_over; // DATAINFO.SYS left unwritten
    } cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"added", [](const fs::path& mail) { fs::create_directory(mail.parent_path() / "NEW"); },
         false},
        {"removed", [](const fs::path& mail) { fs::remove_all(mail.parent_path() / "システム"); },
         false},
        {"hidden",
         [](const fs::path&) {
             // An ASSERT inside a lambda leaves the lambda only. The test goes on, but the failure
             // is recorded against the case named by SCOPED_TRACE.
             ASSERT_EQ(
                 platform::dos().set_attributes("D:\\DATA\\MAIL", platform::attribute::kHidden), 0);
         },
         false},
        {"list too long",
         [](const fs::path& mail) {
             std::ofstream(mail.parent_path() / "DATAINFO.SYS", std::ios::binary | std::ios::app)
                 << "x";
         },
         false},
        {"a file, no folder",
         [](const fs::path& mail) { std::ofstream(mail.parent_path() / "LOOSE.TXT") << "x"; },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path ours = changed_copy(std::string(c.name) + "-ours", c.change);
        const fs::path reference = changed_copy(std::string(c.name) + "-ref", c.change);
        const fs::path list = "D/DATA/DATAINFO.SYS";
        // changed_copy sets times in MAIL only, so the folder list gets a past time of its own
        // here. The reference needs none, as only its bytes are compared.
        const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(2);
        fs::last_write_time(ours / list, when);
        {
            Booted dos(ours);
            app::sync_whole_store(false);
        }
        {
            Booted dos(reference);
            docstore::reset_store_state();
            // Synchronises the main unit's folder list alone, which is why the comparison below
            // reads DATAINFO.SYS and not the whole folder.
            docstore::sync_folders(docstore::kMainUnit);
            docstore::reset_store_state();
        }
        EXPECT_EQ(read(ours / list), read(reference / list));
        EXPECT_EQ(fs::last_write_time(ours / list) == when, c.passed_over);
    }
}

} // namespace
