#include "config/tool_table.h"
#include "core/job_state.h"
#include "job_store.h"
#include "platform/sjis.h"
#include "runner/archiver_job.h"
#include "runner/batch_files.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using core::archiver::kLha;
using core::archiver::kPkunzip;
using core::archiver::kPkzip;
using core::archiver::kUudx;
using core::archiver::kUuex;

// The last line of every batch file, as the disk holds it (text mode).
const std::string kPrompt =
    "ECHO === " + platform::to_sjis(u8"何かキーを押してください") + " ===\r\n";

struct ExtractRow {
    const char* name;
    std::uint16_t kind;
    const char* archiver;
    const char* target;
    const char* batch_file; // where the batch lands, relative to the store
    std::string command;    // the second line, without its CR LF
};

TEST(BatchFiles, ExtractionLinesAreExact) {
    const ExtractRow rows[] = {
        // The worked example: LHA.EXE on the card, no extract options (two
        // blanks after "e"), the destination ending in a backslash.
        {"lha", kLha, "A:\\DATA\\ZORVELT\\LHA.EXE", "A:\\DATA\\WORK", "A/DATA/ZORVELT/ZORVLTBT.BAT",
         "A:\\DATA\\ZORVELT\\LHA.EXE e  D:\\DATA\\MAIL\\ABC.LZH A:\\DATA\\WORK\\"},
        // PKUNZIP.EXE gets the bare archive name: the run's current directory is the source.
        {"pkunzip", kPkunzip, "D:\\DATA\\ZORVELT\\PKUNZIP.EXE", "D:\\DATA\\WORK",
         "D/DATA/ZORVELT/ZORVLTBT.BAT",
         "D:\\DATA\\ZORVELT\\PKUNZIP.EXE -dn  ABC.LZH D:\\DATA\\WORK\\"},
        // UUDX.EXE: three blanks after -O, the destination before the file, no backslash.
        {"uudx", kUudx, "D:\\DATA\\ZORVELT\\UUDX.EXE", "D:\\DATA\\WORK",
         "D/DATA/ZORVELT/ZORVLTBT.BAT",
         "D:\\DATA\\ZORVELT\\UUDX.EXE -O   D:\\DATA\\WORK D:\\DATA\\MAIL\\ABC.LZH"},
    };
    for (const ExtractRow& row : rows) {
        SCOPED_TRACE(row.name);
        job_test::JobStore store;
        store.job(2, row.kind, row.archiver, "D:\\DATA\\MAIL", row.target, "ABC.LZH", {"ABC.LZH"});
        char batch[runner::kRunnerPathBytes];
        ASSERT_EQ(runner::write_extract_batch(batch), 1);
        EXPECT_STREQ(
            batch,
            (std::string(row.archiver).substr(0, 1) + ":\\DATA\\ZORVELT\\ZORVLTBT.BAT").c_str());
        EXPECT_EQ(store.read(row.batch_file), "@ECHO OFF\r\n" + row.command + "\r\n" + kPrompt);
    }
}

struct CompressRow {
    const char* name;
    std::uint16_t kind;
    const char* archiver;
    const char* options;
    std::string work;    // the work file's bytes; empty: no work file
    std::string command; // the batch file's second line
};

TEST(BatchFiles, CompressionLinesAreExact) {
    const CompressRow rows[] = {
        // LHA.EXE reads its command from the work file; the second of three
        // selected files has been dropped (its first byte cleared).
        {"lha", kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "-A1R2X1",
         "a -A1R2X1 "
         "\r\nD:\\DATA\\WORK\\OUT.LZH\r\nD:\\DATA\\MAIL\\ONE.TXT\r\nD:\\DATA\\MAIL\\THREE.TXT\r\n",
         "D:\\DATA\\ZORVELT\\LHA.EXE < D:\\DATA\\ZORVELT\\ZORVLTTP.$$$"},
        // Empty options still give "a" and two blanks.
        {"lha without options", kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "",
         "a  "
         "\r\nD:\\DATA\\WORK\\OUT.LZH\r\nD:\\DATA\\MAIL\\ONE.TXT\r\nD:\\DATA\\MAIL\\THREE.TXT\r\n",
         "D:\\DATA\\ZORVELT\\LHA.EXE < D:\\DATA\\ZORVELT\\ZORVLTTP.$$$"},
        // PKZIP.EXE gets the list file after "@", bare names in it.
        {"pkzip", kPkzip, "D:\\DATA\\ZORVELT\\PKZIP.EXE", "", "ONE.TXT\r\nTHREE.TXT\r\n",
         "D:\\DATA\\ZORVELT\\PKZIP.EXE D:\\DATA\\WORK\\OUT.LZH @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$"},
        // UUEX.EXE encodes the first entry, redirected with " > ", and has no work file.
        {"uuex", kUuex, "D:\\DATA\\ZORVELT\\UUEX.EXE", "", "",
         "D:\\DATA\\ZORVELT\\UUEX.EXE D:\\DATA\\MAIL\\ONE.TXT > D:\\DATA\\WORK\\OUT.LZH"},
    };
    for (const CompressRow& row : rows) {
        SCOPED_TRACE(row.name);
        job_test::JobStore store;
        store.job(1, row.kind, row.archiver, "D:\\DATA\\MAIL", "D:\\DATA\\WORK", "OUT.LZH",
                  {"ONE.TXT", "", "THREE.TXT"});
        std::snprintf(config::tool_table.freeze_options, sizeof config::tool_table.freeze_options,
                      "%s", row.options);
        char batch[runner::kRunnerPathBytes];
        char work[runner::kRunnerPathBytes];
        ASSERT_EQ(runner::write_compress_batch(batch, work), 1);
        EXPECT_EQ(store.read("D/DATA/ZORVELT/ZORVLTBT.BAT"),
                  "@ECHO OFF\r\n" + row.command + "\r\n" + kPrompt);
        if (row.work.empty()) {
            EXPECT_STREQ(work, "");
            EXPECT_FALSE(store.exists("D/DATA/ZORVELT/ZORVLTTP.$$$"));
        } else {
            EXPECT_STREQ(work, "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
            EXPECT_EQ(store.read("D/DATA/ZORVELT/ZORVLTTP.$$$"), row.work);
        }
    }
}

// A missing second file is dropped from the job before the work file is written.
TEST(BatchFiles, MissingSelectedFilesAreDropped) {
    job_test::JobStore store;
    store.put("D/DATA/MAIL/ONE.TXT", "1");
    store.put("D/DATA/MAIL/THREE.TXT", "3");
    store.job(1, kPkzip, "D:\\DATA\\ZORVELT\\PKZIP.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
              "OUT.ZIP", {"ONE.TXT", "TWO.TXT", "THREE.TXT"});
    ASSERT_EQ(runner::check_job_inputs(1), 1);
    EXPECT_EQ(core::file_list_entry(1)[0], '\0');
    char batch[runner::kRunnerPathBytes];
    char work[runner::kRunnerPathBytes];
    ASSERT_EQ(runner::write_compress_batch(batch, work), 1);
    EXPECT_EQ(store.read("D/DATA/ZORVELT/ZORVLTTP.$$$"), "ONE.TXT\r\nTHREE.TXT\r\n");
    EXPECT_TRUE(store.gate.messages().empty());
}

TEST(BatchFiles, InputChecksReportWhatIsMissing) {
    {
        job_test::JobStore store; // the archive to extract is not there
        store.job(2, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                  "ABC.LZH", {"ABC.LZH"});
        EXPECT_EQ(runner::run_archiver_job(2), -1);
        EXPECT_EQ(store.gate.messages(), std::vector<int>{8});
    }
    {
        job_test::JobStore store; // none of the selected files is there
        store.job(1, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                  "OUT.LZH", {"ONE.TXT", "TWO.TXT"});
        EXPECT_EQ(runner::run_archiver_job(1), -1);
        EXPECT_EQ(store.gate.messages(), std::vector<int>{9});
    }
    {
        job_test::JobStore store; // UUEX.EXE encodes the first entry without looking
        store.job(1, kUuex, "D:\\DATA\\ZORVELT\\UUEX.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                  "OUT.UUE", {"GONE.TXT"});
        EXPECT_EQ(runner::check_job_inputs(1), 1);
        EXPECT_TRUE(store.gate.messages().empty());
    }
}

// Lines that would not fit their buffers are never written: the run is
// refused with message 19 and no batch file is left behind.
TEST(BatchFiles, TooLongTextRefusesTheRun) {
    job_test::JobStore store;
    const std::string long_folder = "D:\\DATA\\" + std::string(118, 'X'); // 126 characters
    store.job(2, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", long_folder.c_str(),
              "ABC.LZH", {"ABC.LZH"});
    char batch[runner::kRunnerPathBytes];
    EXPECT_EQ(runner::write_extract_batch(batch), 0);
    EXPECT_FALSE(store.exists("D/DATA/ZORVELT/ZORVLTBT.BAT"));
    EXPECT_EQ(runner::extract_with_archiver(), 0);
    EXPECT_EQ(store.gate.messages(), std::vector<int>{19});
}

} // namespace

namespace {

struct CardRow {
    const char* name;
    const char* archiver;
    const char* source;
    const char* target;
    std::vector<int> messages; // on a write-protected card, archive missing
};

// The card is checked whenever the archiver, the source or the target is on
// it; the write protection counts only when the target is there.
TEST(BatchFiles, CardCheckFlagsFollowTheTarget) {
    const CardRow rows[] = {
        {"archiver on the card",
         "A:\\DATA\\ZORVELT\\LHA.EXE",
         "D:\\DATA\\MAIL",
         "D:\\DATA\\WORK",
         {8}},
        {"source on the card",
         "D:\\DATA\\ZORVELT\\LHA.EXE",
         "A:\\DATA\\MAIL",
         "D:\\DATA\\WORK",
         {8}},
        {"target on the card",
         "D:\\DATA\\ZORVELT\\LHA.EXE",
         "D:\\DATA\\MAIL",
         "A:\\DATA\\WORK",
         {2}},
        {"nothing on the card",
         "D:\\DATA\\ZORVELT\\LHA.EXE",
         "D:\\DATA\\MAIL",
         "D:\\DATA\\WORK",
         {8}},
    };
    for (const CardRow& row : rows) {
        SCOPED_TRACE(row.name);
        job_test::JobStore store;
        store.dos().set_card_state(terminal::CardState::WriteProtected);
        store.job(2, kLha, row.archiver, row.source, row.target, "ABC.LZH", {"ABC.LZH"});
        EXPECT_EQ(runner::run_archiver_job(2), -1);
        EXPECT_EQ(store.gate.messages(), row.messages);
    }
}

} // namespace
