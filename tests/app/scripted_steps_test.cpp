// A scripted step acts only on its own kind of wait: a key on the tool's
// key wait, an answer on a message box, a click in the dialog the last
// check named. A step that fits no wait stops the run there, and the store
// is left byte for byte as it was at that wait.

#include "tool_run_fixture.h"

#include <map>

namespace {

namespace fs = std::filesystem;
using tool_run_test::ToolRun;

using Files = std::map<std::string, std::string>;

Files files_of(const fs::path& root) {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files[fs::relative(e.path(), root).string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// Takes the store's files each time the tool waits, then lets the run's
// scripted user act.
class WatchingUser final : public terminal::UserAgent {
public:
    WatchingUser(terminal::ScriptedUser& user, fs::path store)
        : m_user(user), m_store(std::move(store)) {}
    terminal::Step act(terminal::Desk& desk) override {
        m_at_last_wait = files_of(m_store);
        return m_user.act(desk);
    }
    Files m_at_last_wait;

private:
    terminal::ScriptedUser& m_user;
    fs::path m_store;
};

class ScriptedSteps : public ToolRun {
protected:
    // Runs the job; the store at the wait where the answers stopped and
    // after the run, before the linkage file is removed.
    int run_watched(const std::vector<std::string>& args, const std::string& answers) {
        std::unique_ptr<WatchingUser> watcher;
        m_before_run = [&](terminal::Machine& m) {
            watcher = std::make_unique<WatchingUser>(m.scripted_user(), m_store);
            m.system().set_user(watcher.get());
        };
        m_after_run = [&](terminal::Machine&) {
            m_at_wait = watcher->m_at_last_wait;
            m_after = files_of(m_store);
        };
        const int status = run_tool(args, answers);
        m_before_run = nullptr;
        m_after_run = nullptr;
        return status;
    }
    Files m_at_wait;
    Files m_after;
};

const char* const kDestination = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\n";
const char* const kNames = "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE77 \"notes\"\nclick 1\n";

TEST_F(ScriptedSteps, AStepThatFitsNoWaitStopsTheRunAndChangesNothingFromThere) {
    const std::vector<std::string> compress{"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"};
    const std::vector<std::string> decompress{"decompress", "--folder", "D:\\DATA\\MAIL",
                                              "NOTES.LZH"};
    // An archive of the name is there: the tool asks before replacing it.
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "REPORT.UST", "--to",
                        "D:\\DATA\\MAIL", "--name", "notes"}),
              0)
        << m_err.str();
    const std::string into_inbox =
        "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\nclick 1\n";
    struct Case {
        const char* wait;
        const std::vector<std::string>& args;
        std::string answers;
        const char* why; // in the mismatch report
    };
    const Case cases[] = {
        {"destination dialog, a key", compress, "key enter\n", "waits on a dialog, not on a key"},
        {"destination dialog, an answer", compress, "answer ok\n", "the tool waits on a dialog"},
        {"file-name dialog, a click meant for the destination", compress,
         std::string(kDestination) + "click 1\n",
         "the dialog \"ﾌｧｲﾙ名指定\" is open, not \"圧縮解凍先指定\""},
        {"file-name dialog, a key", compress, std::string(kDestination) + "key esc\n",
         "not on a key"},
        {"the overwrite question, a key meant for the key wait", compress,
         std::string(kDestination) + kNames + "key enter\n",
         "waits on a message box, not on a key"},
        {"the overwrite question, a click", compress,
         std::string(kDestination) + kNames + "click 1\n", "waits on a message box"},
        {"the key wait, an answer", compress,
         std::string(kDestination) + kNames + "answer yes\nanswer ok\n",
         "waits on the tool's window"},
        {"the completion dialog, a key", compress,
         std::string(kDestination) + kNames + "answer yes\nkey enter\nkey enter\n",
         "waits on a dialog, not on a key"},
        {"decompress: destination dialog, a key", decompress, "key enter\n", "not on a key"},
        {"decompress: the key wait, a click", decompress, into_inbox + "answer ok\n",
         "waits on the tool's window"},
        {"decompress: the result box, a key", decompress, into_inbox + "key enter\nkey enter\n",
         "waits on a message box, not on a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        const Files before = files_of(m_store);
        EXPECT_EQ(run_watched(c.args, c.answers), 3) << m_err.str();
        EXPECT_NE(m_err.str().find(c.why), std::string::npos) << m_err.str();
        ASSERT_FALSE(m_at_wait.empty());
        EXPECT_TRUE(m_after == m_at_wait) << "the store changed after the answers stopped";
        // What was made before the wait stays; the rest of the store is as it was.
        for (const auto& [name, bytes] : before) {
            if (name.find("MAILLINK") == std::string::npos && m_after.count(name) != 0 &&
                m_after.at(name) != bytes) {
                EXPECT_TRUE(m_at_wait.count(name) != 0 && m_at_wait.at(name) == m_after.at(name))
                    << name;
            }
        }
        // The next case starts from a store in step with its files.
        ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "D:\\DATA\\受信BOX"}), 0);
        ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "D:\\DATA\\MAIL"}), 0);
    }
    // The archive that stood at the question is the one made first.
    EXPECT_EQ(files_of(m_store).count("D/DATA/MAIL/NOTES.LZH"), 1U);
}

} // namespace

namespace {

// The report of a step that did not fit shows what could be done instead:
// every item of a list, the selected one marked; and a screen it could not
// save is not said to be saved.
TEST_F(ScriptedSteps, AMismatchReportShowsEveryListItemAndOnlyAScreenItSaved) {
    std::ofstream(m_root / "screens") << "a file where the screens folder would be";
    EXPECT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
                       "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[NOPE]\"\n"),
              3);
    EXPECT_NE(m_err.str().find("list 0xA90 [\"[送信BOX]\", \"[受信BOX]\", *\"[MAIL]\""),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(m_err.str().find("screen saved"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("the screen could not be saved to "), std::string::npos)
        << m_err.str();
}

} // namespace

namespace {

// The console area as the screen shows it, each time the tool waits for
// its key.
class ConsoleWatcher final : public terminal::UserAgent {
public:
    ConsoleWatcher(terminal::ScriptedUser& user, terminal::Display& display)
        : m_user(user), m_display(display) {}
    terminal::Step act(terminal::Desk& desk) override {
        if (desk.waiting_on() == terminal::WaitKind::Idle) {
            std::vector<std::uint8_t> area;
            for (int y = 21; y <= 220; ++y) {
                for (int x = 0; x < 640; ++x) {
                    area.push_back(m_display.pixel(x, y));
                }
            }
            m_at_key_waits.push_back(std::move(area));
        }
        return m_user.act(desk);
    }
    std::vector<std::vector<std::uint8_t>> m_at_key_waits;

private:
    terminal::ScriptedUser& m_user;
    terminal::Display& m_display;
};

// Help opened at the key wait, the clock repainted while it was open: when
// it closes, the archiver's output under it is there as it was.
TEST_F(ScriptedSteps, TheConsoleComesBackAfterHelpWhateverRepaintedMeanwhile) {
    std::unique_ptr<ConsoleWatcher> watcher;
    m_before_run = [&](terminal::Machine& m) {
        watcher = std::make_unique<ConsoleWatcher>(m.scripted_user(), m.display());
        m.system().set_user(watcher.get());
    };
    const std::string answers = std::string(kDestination) + kNames +
                                "click 0x4B9\nwait 125\nanswer ok\nkey enter\n"
                                "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"}, answers), 0)
        << m_err.str();
    m_before_run = nullptr;
    ASSERT_TRUE(watcher);
    ASSERT_EQ(watcher->m_at_key_waits.size(), 2U);
    const auto& before = watcher->m_at_key_waits[0];
    EXPECT_GT(std::count_if(before.begin(), before.end(), [](std::uint8_t g) { return g < 8; }),
              1000)
        << "the archiver's rows were shown";
    EXPECT_TRUE(watcher->m_at_key_waits[1] == before);
    // The clock did repaint while help was open.
    const auto events = transcript();
    EXPECT_EQ(tool_run_test::events_named(events, "help").size(), 1U);
}

} // namespace
