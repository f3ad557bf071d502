// The standalone start: the tool's two entries in the e-mail application's
// tool menu (D:\SYS\FIL_TOOL.SYS) are registered both or not at all, and a
// later start offers to remove them.

#include "job_run.h"
#include "machine/machine.h"

namespace jobs_test {
namespace {

// Runs the tool's standalone start against a store whose tool-menu file is built byte by byte,
// then compares the file, the message box texts and the exit status. The builders `entry` and
// `menu` make both the starting file and the expected one, so a comparison covers every byte,
// padding and order included. Table cases share one store, and each therefore sets up again
// whatever an earlier case may have left. The path here is relative to the store with the drive as
// its first folder, whereas `kTool` keeps the DOS form because it is written into the entries.
const std::string kToolMenu = "D/SYS/FIL_TOOL.SYS";
const std::string kTool = "D:\\DATA\\ZORVELT\\ZORVELT.EXE";

// The messages are compared as UTF-8 with their line breaks and trailing full-width spaces, while
// text inside the menu file goes through `sj` first.
const std::string kRegistered = "電子メールの文書一覧にツール\nメニューを追加しました。　　\n"
                                "次回から電子メールのツールメ\nニューから起動してください。";
const std::string kFull = "電子メールにツールメニューを\n登録しようとしましたが、登録\n件数が上"
                          "限に達したため、登録\nできませんでした。　　　　　";
const std::string kRemoved = "電子メールのツールメニュー\nから[圧縮]／[解凍]メニュー\nを削除"
                             "しました。　　　　　";

// A 127-byte entry from its fields; `path` fills its 64 bytes at most.
std::string entry(std::uint16_t kind, const std::string& title, const std::string& path,
                  const std::string& label) {
    // The fields fill the record exactly: 2 + 21 + 31 + 64 + 9 = 127. Each `replace` swaps as many
    // bytes as it writes, so the length stays 127 and unused bytes stay NUL. Only the path is cut
    // to its field; a title over 21 bytes or a label over 9 would run into what follows.
    std::string e(127, '\0');
    // Sets the low byte of a little-endian u16; the high byte stays 0, which is enough for the
    // kinds 1 and 2 used here.
    e[0] = static_cast<char>(kind);    // 0: kind, u16
    e.replace(2, title.size(), title); // 2: title, 21 bytes
    const std::string name = sj("圧縮／解凍ツール");
    e.replace(23, name.size(), name); // 23: tool name, 31 bytes
    e.replace(54, std::min<std::size_t>(path.size(), 64), path.substr(0, 64)); // 54: module path
    e.replace(118, label.size(), label); // 118: label, 9 bytes
    return e;
}
std::string compress_entry(const std::string& title = sj("圧縮")) {
    return entry(1, title, kTool, sj("  圧縮  "));
}
std::string decompress_entry(const std::string& title = sj("解凍")) {
    return entry(2, title, kTool, sj("  解凍  "));
}
std::string other(std::uint16_t kind, const char* path) {
    return entry(kind, "X", path, "  X  ");
}
std::string menu(const std::vector<std::string>& entries) {
    // A two-byte count comes before the entries, and only its low byte is set, so this holds for
    // up to 255 entries. An empty list gives two NUL bytes, the same content a removal leaves when
    // no other entries exist.
    std::string file(2, '\0');
    file[0] = static_cast<char>(entries.size());
    for (const std::string& e : entries) {
        file += e;
    }
    return file;
}

const std::string kUnreadable = "ファイルの読み込み／書き込み\nが行えませんでした。　　　　";
const std::string kNoSpace =
    "電子メールにツールメニューを\n登録しようとしましたが、ファ\nイル容量不足の"
    "ため登録できま\nせんでした。　　　　　　　　";
const std::string kFailed = "電子メールへのツールメニュー\nの登録が行えませんでした。　";
const std::string kNotRemoved =
    "ツールを削除できませんでし\nた。登録しているモジュール\nを確認後、再"
    "試行してくださ\nい。　　　　　　　　　　　";

class Registration : public JobRun {};

// Two entries of another tool, the second cut after `bytes` of its 127.
std::string cut_menu(std::size_t bytes) {
    // The count still says 2 while the second entry is incomplete: with `bytes` 126 the file has 2
    // + 127 + 126 = 255 bytes instead of 256.
    return menu({other(1, "A:\\X.EXE"), other(2, "A:\\X.EXE")}).substr(0, 2 + 127 + bytes);
}

TEST_F(Registration, AFirstStartRegistersBothEntriesOrNeither) {
    const std::string four_others = menu({other(1, "D:\\A.EXE"), other(2, "D:\\A.EXE"),
                                          other(1, "D:\\B.EXE"), other(2, "D:\\B.EXE")});
    const std::string five_others =
        menu({other(1, "D:\\A.EXE"), other(2, "D:\\A.EXE"), other(1, "D:\\B.EXE"),
              other(2, "D:\\B.EXE"), other(1, "D:\\C.EXE")});
    struct Case {
        const char* what;
        std::string before; // the tool-menu file; empty: none
        std::string ini;
        std::string message;
        std::string after;
    };
    // With only the decompress entry present, that entry keeps its place and gets the current
    // title, and the compress entry is appended after it. Four foreign entries leave one place and
    // five leave none; in both cases the file must come back byte for byte.
    const Case cases[] = {
        {"no tool-menu file", "", "", kRegistered, menu({compress_entry(), decompress_entry()})},
        {"titles of the tool table", "", "[TITLE]\r\nFREEZE=\"ｱｰｶｲﾌﾞ\"\r\nMELT=\"展開する\"\r\n",
         kRegistered, menu({compress_entry(sj("ｱｰｶｲﾌﾞ")), decompress_entry(sj("展開する"))})},
        {"only the decompress entry is left", menu({decompress_entry(sj("古い"))}), "", kRegistered,
         menu({decompress_entry(), compress_entry()})},
        {"room for one entry only: the first is taken out again", four_others, "", kFull,
         four_others},
        {"no room", five_others, "", kFull, five_others},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at(kToolMenu));
        if (!c.before.empty()) {
            put(kToolMenu, c.before);
        }
        // Written for every case, even with empty text, so that the titles set by the second case
        // do not reach the later ones.
        put("D/DATA/ZORVELT/ZORVELT.INI", sj(c.ini));
        // Registered is a job done; a full menu is a failure the tool showed.
        const int status = c.message == kRegistered ? 0 : 5;
        ASSERT_EQ(zorvelt({"register"}, "box \"\"\nanswer ok\n"), status) << m_err << m_out;
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
        // No removal dialog may appear here, not even when a decompress entry already exists. A
        // lone compress entry does bring up the dialog, as `RemovalSaysWhatHappened` shows.
        EXPECT_TRUE(dialogs().empty());
        EXPECT_EQ(read(kToolMenu), c.after);
    }
}

TEST_F(Registration, ALaterStartOffersRemovalAndTheNextRegistersAgain) {
    ASSERT_EQ(zorvelt({"register"}, "box \"\"\nanswer ok\n"), 0) << m_err;
    const std::string registered = read(kToolMenu);
    ASSERT_EQ(registered.size(), 2U + 2U * 127U);

    // Control 1 closes the dialog and keeps the entries, without any message box; control 0x1645
    // in the next run removes them.
    ASSERT_EQ(zorvelt({"register"}, "dialog \"単体起動\"\nclick 1\n"), 0) << m_err << m_out;
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(read(kToolMenu), registered) << "kept";

    ASSERT_EQ(zorvelt({"register"}, "dialog \"単体起動\"\nclick 0x1645\nbox \"\"\nanswer ok\n"), 0)
        << m_err << m_out;
    EXPECT_EQ(boxes(), std::vector<std::string>{kRemoved});
    // The file stays after the removal with a count of 0 and is not deleted, so the next start
    // registers into an existing empty menu.
    EXPECT_EQ(read(kToolMenu), std::string(2, '\0'));

    ASSERT_EQ(zorvelt({"register"}, "box \"\"\nanswer ok\n"), 0) << m_err;
    EXPECT_EQ(boxes(), std::vector<std::string>{kRegistered});
    EXPECT_EQ(read(kToolMenu), registered);
    for (const auto& started : events("start_program")) {
        EXPECT_EQ(started.at("path"), "J:\\AP\\ADDIN.EXE");
    }
}

TEST_F(Registration, WhatTheStoreRefusesIsToldAndChangesNothing) {
    const std::string registered = menu({compress_entry(), decompress_entry()});
    const auto no_fault = [](terminal::Machine&) {};
    // The fault is bound to drive D, where the tool-menu file lies, and set to repeat, so it is
    // not used up by a first write.
    const auto writes_fail = [](terminal::Machine& m) {
        terminal::DosFault fault;
        fault.call = terminal::DosCall::Write;
        fault.repeat = true;
        fault.drive = 'D';
        m.dos().inject_fault(fault);
    };
    struct Case {
        const char* what;
        std::string before; // the tool-menu file; empty: none
        std::function<void(terminal::Machine&)> terminal;
        std::string answers;
        std::string message;
    };
    // The entry count is checked against the file's length: a count of 3 would need 2 + 3 * 127 =
    // 383 bytes, but two entries give only 256. The removal case needs the extra `answers`, since
    // a dialog comes before its message box.
    const Case cases[] = {
        {"a tool-menu file too short to read", std::string(1, '\x01'), no_fault, "", kUnreadable},
        // Another tool's two entries, the second cut short: the file is the
        // e-mail application's, and is not rewritten with what it holds.
        {"the last entry cut after 1 byte", cut_menu(1), no_fault, "", kUnreadable},
        {"the last entry cut after 64 bytes", cut_menu(64), no_fault, "", kUnreadable},
        {"the last entry cut after 126 bytes", cut_menu(126), no_fault, "", kUnreadable},
        {"counting 3 entries, holding 2",
         menu({other(1, "A:\\X.EXE"), other(2, "A:\\X.EXE")}).replace(0, 1, 1, '\x03'), no_fault,
         "", kUnreadable},
        {"a main unit without a free byte", "",
         [](terminal::Machine& m) { m.dos().fill_drive('D', 0); }, "", kNoSpace},
        {"the first entry cannot be written", "", writes_fail, "", kFailed},
        {"the entries cannot be removed", registered, writes_fail,
         "dialog \"単体起動\"\nclick 0x1645\n", kNotRemoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(at(kToolMenu));
        if (!c.before.empty()) {
            put(kToolMenu, c.before);
        }
        // Assigned for every case, with `no_fault` where nothing should go wrong, so that a full
        // drive or a write fault does not carry over.
        m_before_run = c.terminal;
        ASSERT_EQ(zorvelt({"register"}, c.answers + "box \"\"\nanswer ok\n"), 5) << m_out;
        EXPECT_NE(m_err.find("the job failed: the tool showed message"), std::string::npos)
            << m_err;
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
        // A failed registration must not leave a new file behind either: where there was none
        // before, there is none afterwards.
        EXPECT_EQ(fs::exists(at(kToolMenu)), !c.before.empty());
        if (!c.before.empty()) {
            EXPECT_EQ(read(kToolMenu), c.before);
        }
    }
}

TEST_F(Registration, RemovalSaysWhatHappened) {
    // Only the compress entry is there (the other was taken out by other
    // means): after the removal neither is, and that is what the user hears.
    // Another tool's entries stay, however many the file holds.
    std::vector<std::string> entries;
    // These entries have kind 1, like the compress entry, and differ from it by path, so a removal
    // going by kind alone would take them too. With the tool's own entry the file holds six, more
    // than registration would fill up to.
    for (const char* path : {"D:\\A.EXE", "D:\\B.EXE", "D:\\C.EXE", "D:\\D.EXE", "D:\\E.EXE"}) {
        entries.push_back(other(1, path));
    }
    const std::string others = menu(entries);
    // Placed second, between foreign entries, so the removal has to close the gap, keep the order
    // of the rest and bring the count from 6 down to 5 to match `others`.
    entries.insert(entries.begin() + 1, compress_entry());
    put(kToolMenu, menu(entries));
    ASSERT_EQ(zorvelt({"register"}, "dialog \"単体起動\"\nclick 0x1645\nbox \"\"\nanswer ok\n"), 0)
        << m_err << m_out;
    EXPECT_EQ(boxes(), std::vector<std::string>{kRemoved});
    EXPECT_EQ(read(kToolMenu), others);
}

} // namespace
} // namespace jobs_test
