// Compress jobs from the e-mail application's request to the registered
// archive: the two dialogs, the archiver run with its key wait, the record
// in the destination's DIRINFO.SYS and the completion dialog, and what
// happens when the archive is missing or the store refuses it.

#include "core/job_state.h"
#include "job_run.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace jobs_test {
namespace {

const std::string kDestination = "圧縮解凍先指定";
const std::string kFileName = "ﾌｧｲﾙ名指定";
const std::string kCompletion = "終了ﾒｯｾｰｼﾞ";

const std::vector<std::string> kCompress = {"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",
                                            "REPORT.UST"};

// OK in both dialogs with a new title and base name, a key after the run.
std::string through_both_dialogs(const std::string& base_name) {
    return "dialog \"圧縮解凍先指定\"\nclick 1\n"
           "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"十二月の資料\"\ntype 0xE77 \"" +
           base_name + "\"\nclick 1\nkey enter\n";
}
const std::string kCloseCompletion = "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";

// Extracts an archive with bsdtar and answers the member named `name`
// (any letter case), empty when it is not there.
std::string member(const fs::path& archive, const std::string& name, const fs::path& scratch) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    if (host_command("bsdtar -xf '" + archive.string() + "' -C '" + scratch.string() + "'") != 0) {
        return {};
    }
    for (const auto& entry : fs::directory_iterator(scratch)) {
        std::string found = entry.path().filename().string();
        std::transform(found.begin(), found.end(), found.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (found == name) {
            std::ifstream in(entry.path(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return {};
}

class CompressJob : public JobRun {};

TEST_F(CompressJob, MakesAnArchiveDebianReadsAndRegistersIt) {
    struct Case {
        const char* archiver;
        std::string ini;
        const char* file_name;
        const char* peer_test; // Debian's integrity test of the archive
    };
    const Case cases[] = {
        {"LHA.EXE", "", "NOTES.LZH", "lhasa -t"},
        {"PKZIP.EXE", "[EXENAME]\r\nFREEZE=\"PKZIP.EXE\"\r\n", "NOTES.ZIP", "unzip -t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archiver);
        put("D/DATA/ZORVELT/ZORVELT.INI", c.ini);
        const std::uint32_t before = record_count("D/DATA/MAIL");
        ASSERT_EQ(zorvelt(kCompress, through_both_dialogs("notes") + kCloseCompletion), 0)
            << m_err << m_out;

        EXPECT_EQ(dialogs(), (std::vector<std::string>{kDestination, kFileName, kCompletion}));
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(program_runs(std::string("D:\\DATA\\ZORVELT\\") + c.archiver), 1U);

        const fs::path archive = at(std::string("D/DATA/MAIL/") + c.file_name);
        ASSERT_TRUE(fs::exists(archive));
        EXPECT_EQ(record_count("D/DATA/MAIL"), before + 1);
        EXPECT_EQ(record_of("D/DATA/MAIL", c.file_name),
                  document_record(c.file_name, sj("十二月の資料")));

        const nlohmann::json shown = dialog_texts(kCompletion);
        EXPECT_EQ(shown.value("0x125D", ""), "[本体]－MAIL");
        EXPECT_EQ(shown.value("0x125E", ""), "十二月の資料");
        EXPECT_EQ(shown.value("0x125F", ""), c.file_name);
        const std::uintmax_t size = fs::file_size(archive);
        ASSERT_LT(size, 1000U) << "shown without a thousands comma";
        EXPECT_EQ(shown.value("0x1260", ""), std::to_string(size) + " ﾊﾞｲﾄ");

        // While the user reads the archiver's output nothing covers it:
        // the console area (rows 21-220) holds no window-background grey.
        const std::vector<std::uint8_t> screen = screen_levels(key_wait_screen());
        ASSERT_EQ(screen.size(), 640U * 240U);
        EXPECT_EQ(std::count(screen.begin() + 21 * 640, screen.begin() + 221 * 640, 7), 0);
        EXPECT_GT(std::count(screen.begin() + 21 * 640, screen.begin() + 45 * 640, 1), 0)
            << "the output's first lines are there";

        std::string said;
        EXPECT_EQ(host_command(std::string(c.peer_test) + " '" + archive.string() + "'", &said), 0)
            << said;
        EXPECT_EQ(member(archive, "NOTE.TXT", m_root / "peer"), read("D/DATA/MAIL/NOTE.TXT"));
        EXPECT_EQ(member(archive, "REPORT.UST", m_root / "peer"), read("D/DATA/MAIL/REPORT.UST"));
    }
}

TEST_F(CompressJob, GoingBackAsksBothAgainAndRunsTheArchiverOnce) {
    const std::string answers = "dialog \"圧縮解凍先指定\"\nclick 1\n"
                                "dialog \"ﾌｧｲﾙ名指定\"\nclick 2\n" +
                                through_both_dialogs("again") + kCloseCompletion;
    ASSERT_EQ(zorvelt(kCompress, answers), 0) << m_err << m_out;
    EXPECT_EQ(dialogs(), (std::vector<std::string>{kDestination, kFileName, kDestination, kFileName,
                                                   kCompletion}));
    EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 1U);
    EXPECT_FALSE(record_of("D/DATA/MAIL", "AGAIN.LZH").empty());
}

TEST_F(CompressJob, AnArchiverThatMakesNoArchiveShowsMessage41) {
    // The archiver's program file runs the terminal's test program, which
    // ends well and writes nothing.
    put("D/DATA/ZORVELT/LHA.EXE", "ZVPROG ZVTEST\r\n");
    const std::string dirinfo = read("D/DATA/MAIL/DIRINFO.SYS");
    ASSERT_EQ(
        zorvelt(kCompress, through_both_dialogs("notes") + "box \"圧縮処理が正常に\"\nanswer ok\n"),
        5)
        << m_err << m_out;
    EXPECT_NE(m_err.find("the job failed: the tool showed message 41"), std::string::npos) << m_err;
    EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 1U);
    EXPECT_EQ(boxes(), std::vector<std::string>{"圧縮処理が正常に実行\nできませんでした。　"});
    EXPECT_EQ(dialogs(), (std::vector<std::string>{kDestination, kFileName}));
    EXPECT_EQ(read("D/DATA/MAIL/DIRINFO.SYS"), dirinfo);
}

TEST_F(CompressJob, AnArchiveTheCardFolderCannotTakeIsDeleted) {
    // A card folder of 500 documents takes no more.
    for (int i = 0; i < 500; ++i) {
        put("A/DATA/CARD/D" + std::to_string(1000 + i) + ".TXT", "x");
    }
    ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\CARD"}), 0) << m_err;
    ASSERT_EQ(record_count("A/DATA/CARD"), 500U);
    const std::string dirinfo = read("A/DATA/CARD/DIRINFO.SYS");

    const std::string answers =
        "dialog \"圧縮解凍先指定\"\nclick 0xA91\nselect 0xA90 \"[CARD]\"\nclick 1\n"
        "dialog \"ﾌｧｲﾙ名指定\"\nclick 1\nkey enter\n"
        "box \"これ以上\"\nanswer ok\n";
    ASSERT_EQ(zorvelt(kCompress, answers), 5) << m_err << m_out;
    EXPECT_NE(m_err.find("message 33"), std::string::npos) << m_err;
    EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 1U);
    EXPECT_EQ(boxes(),
              std::vector<std::string>{"このフォルダにはこれ以上の\nファイルを登録できません。"});
    EXPECT_FALSE(fs::exists(at("A/DATA/CARD/NOTE.LZH")));
    EXPECT_EQ(read("A/DATA/CARD/DIRINFO.SYS"), dirinfo);
}

// The files of a folder whose names start "^W": the job's work names.
std::vector<std::string> work_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("^W", 0) == 0 || name.rfind("^w", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

const std::string kOverwrite = "同名のファイルが存在します。\n上書きしますか？　　　　　　";
const std::string kFailed28 = "圧縮／解凍処理が正常に実行\nできませんでした。　　　　";
const std::string kFull33 = "このフォルダにはこれ以上の\nファイルを登録できません。";

// Compresses REPORT.UST of MAIL into MAIL under `base`, titled 新しい題,
// and answers yes to the overwrite question; `after` follows the key wait.
std::string overwrite_answers(const std::string& base, const std::string& after) {
    return "dialog \"圧縮解凍先指定\"\nclick 1\n"
           "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"新しい題\"\ntype 0xE77 \"" +
           base + "\"\nclick 1\nbox \"上書きしますか\"\nanswer yes\nkey enter\n" + after;
}
const std::vector<std::string> kReportOnly = {"compress", "--folder", "D:\\DATA\\MAIL",
                                              "REPORT.UST"};

TEST_F(CompressJob, AConfirmedOverwriteReplacesTheArchive) {
    // Mended: the archiver added to the old archive and the record kept
    // its old title; the new archive holds only what was given, under the
    // title typed.
    struct Case {
        const char* what;
        std::string ini;
        const char* file_name;
    };
    const Case cases[] = {
        {"LHA.EXE", "", "NOTES.LZH"},
        {"PKZIP.EXE", "[EXENAME]\r\nFREEZE=\"PKZIP.EXE\"\r\n", "NOTES.ZIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("D/DATA/ZORVELT/ZORVELT.INI", c.ini);
        ASSERT_EQ(zorvelt(kCompress, through_both_dialogs("notes") + kCloseCompletion), 0) << m_err;
        const fs::path archive = at(std::string("D/DATA/MAIL/") + c.file_name);
        ASSERT_EQ(member(archive, "NOTE.TXT", m_root / "peer"), read("D/DATA/MAIL/NOTE.TXT"));
        // The user has since hidden and marked the archive.
        std::string dirinfo = read("D/DATA/MAIL/DIRINFO.SYS");
        const std::size_t at_record = dirinfo.find(record_of("D/DATA/MAIL", c.file_name));
        ASSERT_NE(at_record, std::string::npos);
        dirinfo.replace(at_record, 75, document_record(c.file_name, sj("古い版"), 1, 2, 7));
        put("D/DATA/MAIL/DIRINFO.SYS", dirinfo);
        const std::uint32_t before = record_count("D/DATA/MAIL");

        ASSERT_EQ(zorvelt(kReportOnly, overwrite_answers("notes", kCloseCompletion)), 0)
            << m_err << m_out;
        EXPECT_EQ(boxes(), std::vector<std::string>{kOverwrite});
        EXPECT_EQ(core::job_state.overwrite_existing, 0);
        EXPECT_EQ(member(archive, "NOTE.TXT", m_root / "peer"), "") << "the old member stayed";
        EXPECT_EQ(member(archive, "REPORT.UST", m_root / "peer"), read("D/DATA/MAIL/REPORT.UST"));
        // The same record: the title typed, the level 0, hidden and mark kept.
        EXPECT_EQ(record_count("D/DATA/MAIL"), before);
        EXPECT_EQ(record_of("D/DATA/MAIL", c.file_name),
                  document_record(c.file_name, sj("新しい題"), 1, 0, 7));
        EXPECT_EQ(dialog_texts(kCompletion).value("0x125E", ""), "新しい題");
        EXPECT_TRUE(work_names(at("D/DATA/MAIL")).empty());
    }
}

TEST_F(CompressJob, AFailedOverwriteLeavesTheOldFileAndItsRecordAsTheyWere) {
    // Mended: the job deleted the old file when the store refused the new
    // archive. A folder of 500 records, and two files put after the store
    // listed them, so not registered: an archive and JUNK.LZH, no archive.
    for (int i = 0; i < 497; ++i) {
        put("D/DATA/MAIL/D" + std::to_string(1000 + i) + ".TXT", "x");
    }
    ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
    ASSERT_EQ(record_count("D/DATA/MAIL"), 500U);
    fs::copy_file(ZORVELT_FIXTURES_DIR "/lzh/lha213/lh5.lzh", at("D/DATA/MAIL/OLD.LZH"));
    put("D/DATA/MAIL/JUNK.LZH", "junk, not an archive");
    struct Case {
        const char* what;
        const char* base;
        std::function<void()> before;
        std::string after; // answers after the key wait
        std::vector<std::string> boxes;
        const char* message; // in the launcher's report
    };
    const Case cases[] = {
        {"the store refuses: the folder is full",
         "old",
         [] {},
         "box \"これ以上\"\nanswer ok\n",
         {kOverwrite, kFull33},
         "message 33"},
        {"an existing file that is no archive",
         "junk",
         [] {},
         "box \"正常に実行\"\nanswer ok\n",
         {kOverwrite, kFailed28},
         "message 28 ("},
        {"the archiver makes no new archive",
         "old",
         [this] { put("D/DATA/ZORVELT/LHA.EXE", "ZVPROG ZVTEST\r\n"); },
         "box \"圧縮処理が正常に\"\nanswer ok\n",
         {kOverwrite, "圧縮処理が正常に実行\nできませんでした。　"},
         "message 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const std::string name =
            std::string(c.base == std::string("old") ? "OLD" : "JUNK") + ".LZH";
        const std::string old = read("D/DATA/MAIL/" + name);
        const std::string dirinfo = read("D/DATA/MAIL/DIRINFO.SYS");
        ASSERT_EQ(zorvelt(kReportOnly, overwrite_answers(c.base, c.after)), 5) << m_err << m_out;
        EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(read("D/DATA/MAIL/" + name), old);
        EXPECT_EQ(read("D/DATA/MAIL/DIRINFO.SYS"), dirinfo);
        EXPECT_TRUE(work_names(at("D/DATA/MAIL")).empty());
    }
}

TEST_F(CompressJob, TheStoresOwnNamesAreNoArchiveNames) {
    // Mended: with the extension SYS the archive overwrote the document
    // list and the job then deleted it. Whatever the extension, the name
    // is refused as invalid (message 27) and the dialog stays open.
    struct Case {
        const char* ext;
        const char* base;
    };
    const Case cases[] = {{"SYS", "dirinfo"},
                          {"SYS", "ADRINFO"},
                          {"ADR", "notes"},
                          {"FIL", "CONTRL"},
                          {"LZH", "^Wnotes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + "." + c.ext);
        put("D/DATA/ZORVELT/ZORVELT.INI", std::string("[EXT]\r\n\"") + c.ext + "\"\r\n");
        const std::string dirinfo = read("D/DATA/MAIL/DIRINFO.SYS");
        const std::string answers = "dialog \"圧縮解凍先指定\"\nclick 1\n"
                                    "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE77 \"" +
                                    std::string(c.base) +
                                    "\"\nclick 1\nbox \"無効な\"\nanswer ok\nclick 0xE75\n";
        ASSERT_EQ(zorvelt(kCompress, answers), 4) << m_err << m_out;
        EXPECT_EQ(boxes(), std::vector<std::string>{"無効なファイル名です。"});
        EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 0U);
        EXPECT_EQ(read("D/DATA/MAIL/DIRINFO.SYS"), dirinfo);
    }
}

TEST_F(CompressJob, ARecordWhoseFileIsGoneMakesNoArchiveFail) {
    // Mended: OUT.LZH deleted on the host left its record, the next archive
    // of that name was refused (message 31) and deleted.
    const std::vector<std::string> to_inbox = {"compress", "--folder", "D:\\DATA\\MAIL",
                                               "NOTE.TXT"};
    const std::string answers = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\nclick 1\n"
                                "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"二度目\"\ntype 0xE77 \"out\"\n"
                                "click 1\nkey enter\n" +
                                kCloseCompletion;
    ASSERT_EQ(zorvelt(to_inbox, answers), 0) << m_err << m_out;
    ASSERT_FALSE(record_of("D/DATA/受信BOX", "OUT.LZH").empty());
    fs::remove(at("D/DATA/受信BOX/OUT.LZH"));

    ASSERT_EQ(zorvelt(to_inbox, answers), 0) << m_err << m_out;
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(fs::exists(at("D/DATA/受信BOX/OUT.LZH")));
    EXPECT_EQ(record_count("D/DATA/受信BOX"), 1U);
    EXPECT_EQ(record_of("D/DATA/受信BOX", "OUT.LZH"), document_record("OUT.LZH", sj("二度目")));
}

} // namespace
} // namespace jobs_test
