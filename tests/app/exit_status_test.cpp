// What `zorvelt` tells its caller: the exit status of each way a run can
// end, with its lines on stderr, judged from what the terminal showed; the
// archiver's rows on stdout and in the transcript; the refusal of a run
// without a user; unknown names; and the screens of a run.

#include "dos_names.h"
#include "tool_run_fixture.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tool_run_test::events_named;
using tool_run_test::ToolRun;

// Steps shared by the runs that get as far as the archiver: [MAIL] is picked and confirmed in the
// destination dialog, then the name "notes" is typed and confirmed, which yields
// D:\DATA\MAIL\NOTES.LZH. The script stops just before the key wait, so each test appends its own
// ending, a key press or a close.
const char* const kThroughBothDialogs = "dialog \"圧縮解凍先指定\"\n"
                                        "select 0xA90 \"[MAIL]\"\n"
                                        "click 1\n"
                                        "dialog \"ﾌｧｲﾙ名指定\"\n"
                                        "type 0xE77 \"notes\"\n"
                                        "click 1\n";

class ExitStatus : public ToolRun {
protected:
    // The path is relative to the store, such as "D/SYS/X". Parent folders are made first because
    // an ofstream creates none, and binary mode keeps \r\n and Shift-JIS bytes as given. An
    // existing file is replaced.
    void put(const std::string& relative, const std::string& bytes) {
        fs::create_directories((m_store / relative).parent_path());
        std::ofstream(m_store / relative, std::ios::binary) << bytes;
    }
};

TEST_F(ExitStatus, EachEndOfARunHasItsStatusAndSaysWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string answers;
        std::string ini; // ZORVELT.INI on the main unit; empty: none
        int status;
        std::vector<std::string> err; // lines on stderr, in order; none: stderr empty
        // Searched for as substrings, since the archive's size stands in the middle of the result
        // line and is not fixed here.
        std::vector<std::string> out; // parts of stdout
    };
    const std::vector<std::string> compress{"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",
                                            "REPORT.UST"};
    std::vector<std::string> low_battery = compress;
    // Put in front because --card precedes the command word; the rest of the job is the same as in
    // the other rows.
    low_battery.insert(low_battery.begin(), {"--card", "low-battery"});
    // Ends with the destination dialog still open: the cancelling row goes straight on with "click
    // 2" and names no dialog again.
    const char* const kSwitchToTheCard =
        "dialog \"圧縮解凍先指定\"\nclick 0xA91\nbox \"電池\"\nanswer ok\n";
    // The rows run in this order against one store, and archives made by earlier rows stay in it.
    // That is why the row that succeeds after the card's refusal types "card" and not "notes",
    // which the first row has already used.
    const Case cases[] = {
        {"the archive made and registered",
         compress,
         std::string(kThroughBothDialogs) + "key enter\ndialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n",
         "",
         0,
         {},
         {"made D:\\DATA\\MAIL\\NOTES.LZH (", " bytes), a document of D:\\DATA\\MAIL\n"}},
        {"the tool menu registered",
         {"register"},
         "box \"メニューを追加\"\nanswer ok\n",
         "",
         0,
         {},
         {"last message: 電子メールの文書一覧にツールメニューを追加しました。次回から電子メールのツ"
          "ールメニューから起動してください。\n"}},
        {"cancelled in the destination dialog",
         compress,
         "dialog \"圧縮解凍先指定\"\nclick 2\n",
         "",
         4,
         {"zorvelt: cancelled: the user pressed キャンセル in the dialog 圧縮解凍先指定; nothing "
          "was made\n"},
         {}},
        {"中止 in the file-name dialog",
         compress,
         "dialog \"圧縮解凍先指定\"\nclick 1\ndialog \"ﾌｧｲﾙ名指定\"\nclick 0xE75\n",
         "",
         4,
         {"zorvelt: cancelled: the user pressed 中止 in the dialog ﾌｧｲﾙ名指定; nothing was made\n"},
         {}},
        {"the window closed while a dialog is open",
         compress,
         "dialog \"圧縮解凍先指定\"\nclose\n",
         "",
         4,
         {"zorvelt: cancelled: the tool's window was closed; nothing was made\n"},
         {}},
        {"a failure message: the document has no record",
         {"compress", "--folder", "D:\\DATA\\MAIL", "NONE.TXT"},
         "box \"文書情報\"\nanswer ok\n",
         "",
         5,
         {"zorvelt: the job failed: the tool showed message 30\n",
          "zorvelt: last message: message 30 (the document's information could not be read): "
          "文書情報の読み込みに失敗しました。\n"},
         {}},
        {"the archiver failed: it cannot be found",
         compress,
         "box \"がありません\"\nanswer ok\n",
         "[EXENAME]\r\nFREEZE=\"A:\\\\UUEX.EXE\"\r\n",
         5,
         {"zorvelt: the job failed: the tool showed a failure message\n",
          "zorvelt: last message: UUEX.EXE がありません。\n"},
         {}},
        {"a configured command too long for DOS",
         compress,
         "box \"圧縮／解凍処理\"\nanswer ok\n",
         "[COMMAND]\r\nFREEZE=\"ECHO " + std::string(120, 'X') + "\"\r\n",
         5,
         {"zorvelt: the job failed: the tool showed message 28\n",
          "zorvelt: last message: message 28 (compressing or decompressing did not run "
          "correctly): 圧縮／解凍処理が正常に実行できませんでした。\n"},
         {}},
        {"a configured command that fails",
         compress,
         "key enter\n",
         "[COMMAND]\r\nFREEZE=\"NOSUCH %1\"\r\n",
         5,
         {"zorvelt: the job failed: COMMAND.COM ended with code 1\n",
          "zorvelt: the archiver printed:\n"},
         {}},
        // A warning the user answered does not outrank how the job ended.
        {"the card refused on switching, then the archive made",
         low_battery,
         std::string(kSwitchToTheCard) +
             "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[MAIL]\"\nclick 1\ndialog \"ﾌｧｲﾙ名指定\"\n"
             "type 0xE77 \"card\"\nclick 1\nkey enter\ndialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n",
         "",
         0,
         {},
         {"made D:\\DATA\\MAIL\\CARD.LZH ("}},
        {"the card refused on switching, then cancelled",
         low_battery,
         std::string(kSwitchToTheCard) + "click 2\n",
         "",
         4,
         {"zorvelt: cancelled: the user pressed キャンセル in the dialog 圧縮解凍先指定; nothing "
          "was made\n",
          "zorvelt: last message: message 1 (the AA batteries are too low to use the card; "
          "connect AC power or change the batteries): "
          "単３形電池残量が少ないためカードが使用できません。ＡＣ接続あるいは電池交換後ご利用く"
          "ださい。\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undo what a former row may have left, or a FREEZE line from one row would steer the
        // next. fs::remove on a missing file just returns false, so the first row needs no special
        // case.
        fs::remove(m_store / "D/DATA/ZORVELT/ZORVELT.INI");
        fs::remove(m_store / "D/SYS/FIL_TOOL.SYS");
        // An empty ini means no file at all, not an empty one. The text is UTF-8 in this source
        // and is converted to Shift-JIS for the terminal.
        if (!c.ini.empty()) {
            put("D/DATA/ZORVELT/ZORVELT.INI", app::utf8_to_sjis(c.ini));
        }
        // EXPECT, not ASSERT, so that one failing row does not hide the rows after it.
        EXPECT_EQ(run_tool(c.args, c.answers), c.status) << m_err.str() << m_out.str();
        std::string expected;
        for (const std::string& line : c.err) {
            expected += line;
        }
        // Only a row whose second and last line is this heading is compared by its start, because
        // the printed text that follows is not listed in the table. The other rows must match
        // stderr in full, so an empty list also proves that nothing was printed.
        if (c.err.size() == 2 && c.err[1] == "zorvelt: the archiver printed:\n") {
            EXPECT_TRUE(m_err.str().starts_with(expected)) << m_err.str();
        } else {
            EXPECT_EQ(m_err.str(), expected);
        }
        for (const std::string& part : c.out) {
            EXPECT_NE(m_out.str().find(part), std::string::npos) << m_out.str();
        }
        // However the run ended, the linkage file must not remain in the store.
        EXPECT_FALSE(fs::exists(m_store / "D/SYS/MAILLINK.DAT"));
    }
}

// One close at the key wait after the archiver ends the run there: the
// completion dialog never opens. What the job made by then is reported.
TEST_F(ExitStatus, OneCloseAtTheKeyWaitEndsTheRun) {
    const std::vector<std::string> compress{"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"};
    // The status is 0 although the window was closed: the archive already existed by the key wait.
    // The same close during the destination dialog gives 4 in the table above.
    ASSERT_EQ(run_tool(compress, std::string(kThroughBothDialogs) + "close\n"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("made D:\\DATA\\MAIL\\NOTES.LZH ("), std::string::npos)
        << m_out.str();
    // A dialog the tool opens after the close ends before anyone sees it.
    const auto events = transcript();
    EXPECT_EQ(events_named(events, "window_closed").size(), 1U);
    bool closed = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Latches at the close, so dialogs opened earlier in the run are not held to the rule
        // below.
        closed = closed || events[i].at("event") == "window_closed";
        if (closed && events[i].at("event") == "dialog") {
            // Guards the look at i + 1 when a dialog is the last event of the transcript.
            ASSERT_LT(i + 1, events.size());
            EXPECT_EQ(events[i + 1].at("event"), "dialog_end") << events[i + 1].dump();
        }
    }
    // Without a close in the transcript the loop would have checked nothing and still passed.
    EXPECT_TRUE(closed);
}

// Runs one job three times, to a plain stream, to a live console and with --quiet, and compares
// what each puts on stdout.
TEST_F(ExitStatus, TheArchiversRowsReachStdoutAndTheTranscript) {
    const std::vector<std::string> compress{"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",
                                            "REPORT.UST"};
    const std::string answers =
        std::string(kThroughBothDialogs) + "key enter\ndialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    ASSERT_EQ(run_tool(compress, answers), 0) << m_err.str();
    // One line a row as the console folds the progress rows: the "F" rows of
    // a file end in its "=" row.
    const std::string out = m_out.str();
    // The leading newline proves that the row starts a line of its own. The sizes add up in the
    // closing row: 66 + 80 = 146.
    EXPECT_NE(out.find("\n= REPORT.UST   80 -> "), std::string::npos) << out;
    EXPECT_TRUE(out.starts_with("= NOTE.TXT     66 -> ")) << out;
    EXPECT_EQ(out.find("F NOTE.TXT"), std::string::npos) << "folded into its result row";
    EXPECT_NE(out.find("\n  2 file(s)  146 -> "), std::string::npos) << out;
    std::vector<std::string> rows;
    for (const auto& e : events_named(transcript(), "console")) {
        rows.push_back(e.at("text"));
    }
    // Stops here if rows are missing, since rows[2] is read below. Two files give two result rows
    // and then the total, so the total is at index 2.
    ASSERT_GE(rows.size(), 3U);
    EXPECT_TRUE(rows[0].starts_with("= NOTE.TXT")) << rows[0];
    EXPECT_TRUE(rows[2].starts_with("  2 file(s)")) << rows[2];

    // On a terminal the row being written is rewritten in place.
    fs::remove(m_store / "D/DATA/MAIL/NOTES.LZH");
    // The archive was deleted directly on the host, so the folder is synced before the job makes
    // the same name again.
    ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "D:\\DATA\\MAIL"}), 0);
    m_live_console = true;
    ASSERT_EQ(run_tool(compress, answers), 0) << m_err.str();
    // \r goes back to the start of the line and ESC[K clears it to the end. Here the "F" progress
    // row does show, unlike on the plain stream, and the "=" row then overwrites it in the same
    // way.
    EXPECT_NE(m_out.str().find("\r\x1b[KF NOTE.TXT     "), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("\r\x1b[K= NOTE.TXT     66 -> 66"), std::string::npos);

    // --quiet keeps the result lines only.
    m_live_console = false;
    // The member keeps its value between runs, so the live console is switched off first; then the
    // archive is cleared away as before.
    fs::remove(m_store / "D/DATA/MAIL/NOTES.LZH");
    ASSERT_EQ(run({"--store", m_store.string(), "store", "sync", "D:\\DATA\\MAIL"}), 0);
    std::vector<std::string> quiet = compress;
    quiet.insert(quiet.begin(), "--quiet");
    ASSERT_EQ(run_tool(quiet, answers), 0) << m_err.str();
    const std::string quiet_out = m_out.str();
    EXPECT_TRUE(quiet_out.starts_with("made D:\\DATA\\MAIL\\NOTES.LZH (")) << quiet_out;
    // Starting with "made" and holding exactly one newline, the output has no room for an archiver
    // row before or after the result.
    EXPECT_EQ(std::count(quiet_out.begin(), quiet_out.end(), '\n'), 1) << quiet_out;
}

TEST_F(ExitStatus, WithoutAUserNothingIsWritten) {
    // Begins with a space because the command word is put in front, as in "zorvelt: register needs
    // a user: ...".
    const std::string kNeedsAUser =
        " needs a user: give --to FOLDER (the job on the command line), --answers FILE (the "
        "steps of a scripted user) or --interactive (you, in a desktop window)\n";
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. Afterwards
    // the pointer is only compared with null, to tell an unset variable from an empty one.
    const std::string saved_value = saved != nullptr ? saved : "";
    // Moves the per-user folder under m_root, so the snapshot taken next covers it as well as the
    // store, and the real one of whoever runs the tests is left alone.
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    const std::vector<std::string> before = tree(m_root);
    const std::vector<std::vector<std::string>> cases{
        {"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
        {"decompress", "--folder", "D:\\DATA\\MAIL", "NOTES.LZH"},
        {"register"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        for (bool with_store : {true, false}) {
            std::vector<std::string> full = args;
            if (with_store) {
                full.insert(full.begin(), {"--store", m_store.string()});
            }
            // The checks in this loop are EXPECTs on purpose of order: an ASSERT would return from
            // the test before the environment is restored below.
            EXPECT_EQ(run(full), 2);
            EXPECT_EQ(m_err.str(), "zorvelt: " + args.front() + kNeedsAUser);
            EXPECT_EQ(m_out.str(), "");
        }
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // temporary folder.
    if (saved != nullptr) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(tree(m_root), before) << "the store and the per-user folder are as they were";
}

TEST_F(ExitStatus, AFullDriveIsNamedWithItsSpace) {
    // The store holds more than a main unit of 32 KiB: no cluster is free.
    std::ifstream in(m_store / "terminal.conf");
    std::string conf(std::istreambuf_iterator<char>(in), {});
    const std::string key = "drive_d_capacity = 8388608";
    // If the key were absent, find would return npos and the replace below would throw. The drive
    // shrinks from 8388608 bytes (8 MiB) to 32768 (32 KiB).
    ASSERT_NE(conf.find(key), std::string::npos);
    conf.replace(conf.find(key), key.size(), "drive_d_capacity = 32768");
    // The temporary stream is flushed and closed at the end of this statement, before the run
    // reads the file.
    std::ofstream(m_store / "terminal.conf", std::ios::trunc) << conf;
    // The script would cancel the job, which gives 4. Status 1 shows that the full drive ended the
    // run instead.
    EXPECT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
                       "dialog \"圧縮解凍先指定\"\nclick 2\n"),
              1);
    EXPECT_EQ(m_err.str(), "zorvelt: drive D: (the main unit) is full: 0 bytes free of 32768; "
                           "cannot write the linkage file D:\\SYS\\MAILLINK.DAT\n");
    EXPECT_FALSE(fs::exists(m_store / "D/SYS/MAILLINK.DAT")) << "no part of it is left";
}

// Calls the parser directly, with no tool run: the refusal must come from the command line alone,
// wherever the unknown word stands.
TEST_F(ExitStatus, UnknownCommandsAndOptionsAreNamed) {
    const std::vector<std::vector<const char*>> cases{
        {"frobnicate"},
        {"--store", "S", "frobnicate", "--folder", "X"},
        {"store", "frobnicate"},
        {"register", "--frobnicate"},
    };
    for (const auto& args : cases) {
        // The program's name takes the place of argv[0], as main would receive it.
        std::vector<const char*> argv{"zorvelt"};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(args.back());
        const app::ParseOutcome o =
            app::parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.output.find("frobnicate"), std::string::npos) << o.output;
        EXPECT_TRUE(o.output.starts_with("zorvelt: ")) << o.output;
    }
}

TEST_F(ExitStatus, ScreensAreOfThisRunAndTheLastShowsTheRepaintedWindow) {
    const fs::path screens = m_root / "screens";
    fs::create_directories(screens);
    // Leftovers that share the folder with the new pictures: a numbered screen beyond those of
    // this short run must go, the text file must stay, and a folder must stay even though its name
    // looks like a screen's.
    std::ofstream(screens / "screen-099.png") << "an old run's";
    std::ofstream(screens / "final.png") << "an old run's";
    std::ofstream(screens / "notes.txt") << "the user's";
    fs::create_directories(screens / "screen-100.png"); // not a picture of ours
    // Starts at a value other than the expected 7, so the test also fails if the hook never runs.
    std::uint8_t centre = 0xFF;
    m_after_run = [&centre](terminal::Machine& m) { centre = m.display().pixel(320, 120); };
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
                       "dialog \"圧縮解凍先指定\"\nclick 2\n"),
              4);
    EXPECT_FALSE(fs::exists(screens / "screen-099.png"));
    EXPECT_TRUE(fs::exists(screens / "screen-001.png"));
    EXPECT_TRUE(fs::exists(screens / "notes.txt")) << "files that are not ours stay";
    EXPECT_TRUE(fs::is_directory(screens / "screen-100.png"));
    // The planted text is only 12 bytes long, so a size above 100 means that this run wrote the
    // file anew.
    EXPECT_GT(fs::file_size(screens / "final.png"), 100U);
    EXPECT_GT(fs::file_size(screens / "handback.png"), 100U);
    // The closed dialog stood over the centre; the window's grey is there now.
    EXPECT_EQ(centre, 7);
}

} // namespace

namespace {

// A stream as a pipe or a file takes it: what was written arrives only when
// the stream is flushed.
class FlushedOnly : public std::stringbuf {
public:
    // Returns a copy made under the lock, so the caller can search it while the writer goes on
    // flushing.
    std::string arrived() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_arrived;
    }

protected:
    // Reached through the ostream's flush. str() holds everything written so far, so the text
    // replaces m_arrived instead of being appended; anything written after the last flush stays
    // invisible to arrived().
    int sync() override {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_arrived = str();
        return 0;
    }

private:
    // Guards m_arrived, which the writer sets in sync() and the watcher reads through arrived().
    std::mutex m_lock;
    std::string m_arrived;
};

// Looks at what reached stdout when the tool waits for its key, giving the
// rows a second to arrive, then lets the run's scripted user act.
class KeyWaitWatcher final : public terminal::UserAgent {
public:
    // Keeps references only: the scripted user and the buffer must outlive the watcher's use of
    // them.
    KeyWaitWatcher(terminal::ScriptedUser& user, FlushedOnly& out) : m_user(user), m_out(out) {}
    terminal::Step act(terminal::Desk& desk) override {
        // Looks at the first idle wait only: once m_seen holds text, later calls go straight to
        // the scripted user.
        if (desk.waiting_on() == terminal::WaitKind::Idle && m_seen.empty()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            // Polls every 10 ms for the key prompt, the last row expected. The deadline keeps
            // missing output from hanging the run; the test then fails on the rows it cannot find.
            while (m_out.arrived().find("何かキーを押してください") == std::string::npos &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Taken before the user acts, so rows flushed only after the key press cannot count as
            // having arrived in time.
            m_seen = m_out.arrived();
        }
        return m_user.act(desk);
    }
    std::string m_seen;

private:
    terminal::ScriptedUser& m_user;
    FlushedOnly& m_out;
};

TEST_F(ExitStatus, RowsReachAPipeWhileTheToolWaits) {
    // --to and --name put the answers on the command line, so no answers file is needed. The
    // c_str() pointer stays valid as long as m_store is not changed.
    std::vector<const char*> argv{"zorvelt",  "--store",        m_store.c_str(), "compress",
                                  "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",      "REPORT.UST",
                                  "--to",     "D:\\DATA\\MAIL", "--name",        "piped"};
    const app::ParseOutcome parsed =
        app::parse_command_line(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(parsed.request) << parsed.output;
    FlushedOnly buffer;
    std::ostream out(&buffer);
    // Declared outside the hook so that it outlives the run: the machine uses it through a plain
    // pointer, and m_seen is read afterwards.
    std::unique_ptr<KeyWaitWatcher> watcher;
    app::Launch launch;
    launch.tool = shell::tool_main;
    // The watcher can only be built here, once the machine exists. It wraps the machine's own
    // scripted user and then takes its place.
    launch.before_run = [&](terminal::Machine& m) {
        watcher = std::make_unique<KeyWaitWatcher>(m.scripted_user(), buffer);
        m.system().set_user(watcher.get());
    };
    std::ostringstream err;
    ASSERT_EQ(app::run_request(*parsed.request, launch, out, err), 0) << err.str();
    // Null if before_run was never called; checked before m_seen is read.
    ASSERT_TRUE(watcher);
    // Every row the archiver printed was there while the tool waited.
    for (const char* row : {"= NOTE.TXT ", "= REPORT.UST ", "  2 file(s)  146 -> ",
                            "=== 何かキーを押してください ==="}) {
        EXPECT_NE(watcher->m_seen.find(row), std::string::npos) << row << "\n" << watcher->m_seen;
    }
    // The result line comes after the key wait, so it is looked for in the final text, not in
    // m_seen. The name "piped" comes out in capitals.
    EXPECT_NE(buffer.arrived().find("made D:\\DATA\\MAIL\\PIPED.LZH"), std::string::npos);
}

} // namespace
