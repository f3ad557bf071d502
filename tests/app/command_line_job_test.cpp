// The common jobs on the command line alone: the launcher's own user
// takes the tool's dialogs as a person would, an archive of the name is
// replaced only with --overwrite, and what cannot be done is refused or
// left undone with the store as it was.

#include "test_support/host_run.h"
#include "tool_run_fixture.h"

#include <map>

namespace {

namespace fs = std::filesystem;
using tool_run_test::events_named;
using tool_run_test::ToolRun;

using Files = std::map<std::string, std::string>;

// Maps each file's path below the root to its whole content, so two results are equal only when
// the same files hold the same bytes. Times and empty folders are not part of it.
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

// The member names of an archive, as Debian's bsdtar lists them.
std::vector<std::string> members(const fs::path& file) {
    // An outside program reads the archive, so the check does not lean on the terminal's own
    // reader. Its exit status is not looked at; a failure shows as a list that differs from the
    // expected one.
    const test_support::HostRun listed =
        test_support::run_host("bsdtar -tf '" + file.string() + "'");
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        names.push_back(line);
    }
    return names;
}

class CommandLineJob : public ToolRun {
protected:
    // Runs the launcher once more and hands back m_out, so what a test wants from the output of an
    // earlier run should be read before this is called. The status is not checked: a listing that
    // failed shows as a missing name.
    std::string listing(const char* folder) {
        run({"--store", m_store.string(), "store", "list", folder});
        return m_out.str();
    }
};

TEST_F(CommandLineJob, CompressReplacesAnArchiveOnlyWithOverwrite) {
    // The name is given in lower case and the archive is looked for as NOTES.LZH.
    const std::vector<std::string> both{"compress",   "--folder", "D:\\DATA\\MAIL", "NOTE.TXT",
                                        "REPORT.UST", "--to",     "D:\\DATA\\MAIL", "--name",
                                        "notes",      "--title",  "十二月の資料"};
    ASSERT_EQ(run_tool(both), 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    const fs::path archive = m_store / "D/DATA/MAIL/NOTES.LZH";
    EXPECT_EQ(members(archive), (std::vector<std::string>{"NOTE.TXT", "REPORT.UST"}));
    EXPECT_NE(listing("D:\\DATA\\MAIL").find("NOTES.LZH"), std::string::npos);
    // m_out was last written by the listing above, so this looks for the title as the store's list
    // shows it.
    EXPECT_NE(m_out.str().find("十二月の資料"), std::string::npos) << m_out.str();
    // The run went through the tool's own dialogs.
    std::vector<std::string> dialogs;
    for (const auto& e : events_named(transcript(), "dialog")) {
        dialogs.push_back(e.at("template"));
    }
    // The order counts: the choice of the target, the file name, then the closing message. The
    // last two template names are partly in half-width kana and must be spelled that way here.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"圧縮解凍先指定", "ﾌｧｲﾙ名指定", "終了ﾒｯｾｰｼﾞ"}));

    // Again with one document: the archive of that name stays as it is.
    std::vector<std::string> one{"compress", "--folder",       "D:\\DATA\\MAIL", "NOTE.TXT",
                                 "--to",     "D:\\DATA\\MAIL", "--name",         "notes"};
    // Taken after the first job, so it holds the archive with both documents that must survive the
    // refusal.
    const Files before = files_of(m_store);
    // Status 5 is a job that was started and failed; a command line that is refused gives 2.
    EXPECT_EQ(run_tool(one), 5);
    // Only the beginning is compared, as further text may follow the reason.
    EXPECT_TRUE(m_err.str().starts_with(
        "zorvelt: the job failed: an archive of the name NOTES is in D:\\DATA\\MAIL already; "
        "--overwrite replaces it\n"))
        << m_err.str();
    // Compared inside EXPECT_TRUE so that a failure does not print the content of every file.
    EXPECT_TRUE(files_of(m_store) == before) << "nothing changed";

    one.push_back("--overwrite");
    ASSERT_EQ(run_tool(one), 0) << m_err.str();
    // One member and not two: the archive was made anew, not added to.
    EXPECT_EQ(members(archive), std::vector<std::string>{"NOTE.TXT"});
    EXPECT_NE(m_out.str().find("changed D:\\DATA\\MAIL\\NOTES.LZH"), std::string::npos);
}

TEST_F(CommandLineJob, DecompressAndTheCardAreReachedByTheirFolders) {
    // PACK.LZH made here is the input of the decompress job and of two cases in the table below.
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to",
                        "D:\\DATA\\MAIL", "--name", "pack"}),
              0)
        << m_err.str();
    ASSERT_EQ(run_tool({"decompress", "--folder", "D:\\DATA\\MAIL", "PACK.LZH", "--to",
                        "D:\\DATA\\受信BOX"}),
              0)
        << m_err.str();
    EXPECT_NE(listing("D:\\DATA\\受信BOX").find("NOTE.TXT"), std::string::npos);

    // A folder of the card: the dialog switches to the card first.
    fs::create_directories(m_store / "A/DATA/CARDBOX");
    // The folder on drive A has to be there beforehand, as the job chooses among folders that
    // exist and makes none.
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to",
                        "A:\\DATA\\CARDBOX", "--name", "oncard"}),
              0)
        << m_err.str();
    EXPECT_TRUE(fs::exists(m_store / "A/DATA/CARDBOX/ONCARD.LZH"));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* why;
    };
    // In the last case PACK.LZH is the input and "pack" would name the output PACK.LZH too, so it
    // is the tool itself that objects. The texts in brackets are the tool's own messages, cut off
    // where the rest does not matter.
    const Case cases[] = {
        {"the card is not there",
         {"--card", "absent", "compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to",
          "A:\\DATA\\CARDBOX", "--name", "absent"},
         "zorvelt: the job failed: the card cannot be used (カードが準備されていません。"},
        {"no such folder",
         {"decompress", "--folder", "D:\\DATA\\MAIL", "PACK.LZH", "--to", "D:\\DATA\\NOPE"},
         "zorvelt: the job failed: there is no folder D:\\DATA\\NOPE in the store\n"},
        {"a name the tool refuses: the archive would be one of its files",
         {"compress", "--folder", "D:\\DATA\\MAIL", "PACK.LZH", "--to", "D:\\DATA\\MAIL", "--name",
          "pack"},
         "zorvelt: the job failed: the tool did not take the name pack (入力ファイルと出力ファイル"
         "が同じため"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a change is laid to the case that made it.
        const Files before = files_of(m_store);
        EXPECT_EQ(run_tool(c.args), 5) << m_err.str();
        EXPECT_TRUE(m_err.str().starts_with(c.why)) << m_err.str();
        EXPECT_TRUE(files_of(m_store) == before) << "nothing changed";
    }
}

TEST_F(CommandLineJob, AWriteProtectedCardStillGivesItsDocumentsToTheMainUnit) {
    fs::create_directories(m_store / "A/DATA/CARDBOX");
    // This first job runs without the write protection, because it has to put the archive on the
    // card.
    ASSERT_EQ(run_tool({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to",
                        "A:\\DATA\\CARDBOX", "--name", "oncard"}),
              0)
        << m_err.str();
    // Only the card's side is kept: the jobs below are meant to change the main unit.
    const Files card = files_of(m_store / "A");
    // The tool asks about the card as the dialog opens on it; the job goes
    // on to the main unit as a person would, and the card is only read.
    EXPECT_EQ(run_tool({"--card", "write-protected", "compress", "--folder", "A:\\DATA\\CARDBOX",
                        "ONCARD.LZH", "--to", "D:\\DATA\\MAIL", "--name", "fromcard"}),
              0)
        << m_err.str();
    // Compressing an archive packs it as a document like the others, so the member is ONCARD.LZH
    // itself and not the NOTE.TXT inside it.
    EXPECT_EQ(members(m_store / "D/DATA/MAIL/FROMCARD.LZH"),
              std::vector<std::string>{"ONCARD.LZH"});
    // The same archive is now unpacked, so NOTE.TXT must turn up in the inbox.
    EXPECT_EQ(run_tool({"--card", "write-protected", "decompress", "--folder", "A:\\DATA\\CARDBOX",
                        "ONCARD.LZH", "--to", "D:\\DATA\\受信BOX"}),
              0)
        << m_err.str();
    EXPECT_NE(listing("D:\\DATA\\受信BOX").find("NOTE.TXT"), std::string::npos);
    // Checked once after both jobs, so it covers each of them.
    EXPECT_TRUE(files_of(m_store / "A") == card) << "the card is as it was";
}

TEST_F(CommandLineJob, WhatCannotBeAskedIsRefusedBeforeTheRun) {
    const std::vector<std::string> job{"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"};
    // Works on a copy of the job, so the options of one case do not pile up in the next.
    const auto with = [&job](std::initializer_list<std::string> more) {
        std::vector<std::string> args = job;
        args.insert(args.end(), more);
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        const char* why;
    };
    // Each row adds options with one thing wrong: no name, a name with an extension, a name with a
    // blank, a drive other than D and A, a title too long. That title has 19 full-width
    // characters, 38 bytes in Shift-JIS, over the limit of 30.
    const Case cases[] = {
        {with({"--to", "D:\\DATA\\MAIL"}), "compress --to needs --name NAME"},
        {with({"--to", "D:\\DATA\\MAIL", "--name", "a.lzh"}), "--name: a.lzh is no base name"},
        {with({"--to", "D:\\DATA\\MAIL", "--name", "a b"}), "--name: "},
        {with({"--to", "C:\\DATA\\MAIL", "--name", "x"}), "--to: "},
        {with({"--to", "D:\\DATA\\MAIL", "--name", "x", "--title",
               "とても長い題名をつけた文書になりました"}),
         "--title: at most 30 bytes"},
    };
    // Taken once for the whole test and compared only after the last run, since none of these may
    // touch the store.
    const Files before = files_of(m_store);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(run_tool(c.args), 2);
        EXPECT_NE(m_err.str().find(c.why), std::string::npos) << m_err.str();
    }
    // --to chooses itself: an answers file besides it is refused.
    std::ofstream(m_root / "a.txt") << "close\n";
    // The answers file holds a proper step, so the refusal can come only from giving it together
    // with --to.
    EXPECT_EQ(
        run({"--store", m_store.string(), "--answers", (m_root / "a.txt").string(), "compress",
             "--folder", "D:\\DATA\\MAIL", "NOTE.TXT", "--to", "D:\\DATA\\MAIL", "--name", "x"}),
        2);
    EXPECT_NE(m_err.str().find("give either --to or --answers"), std::string::npos);
    EXPECT_TRUE(files_of(m_store) == before);
    // The options of a job on the command line need --to.
    std::vector<const char*> argv{"zorvelt",  "compress", "--folder", "D:\\DATA\\MAIL",
                                  "NOTE.TXT", "--name",   "x"};
    // Asks the parser directly, without a run: --name alone is already an error of the command
    // line. The first entry stands for the program's name, as in main.
    EXPECT_EQ(app::parse_command_line(static_cast<int>(argv.size()), argv.data()).status, 2);
}

} // namespace
