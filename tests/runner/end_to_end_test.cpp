// The whole road of an archiver run: the job runner writes its batch and
// work files, the terminal's interpreter runs them, our archivers make or
// unpack real archives, and Debian's archivers agree with what was made.

#include "archivers/archivers.h"
#include "bios/video.h"
#include "command/interpreter.h"
#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "job_store.h"
#include "programs/program.h"
#include "runner/archiver_job.h"
#include "test_support/host_run.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using core::archiver::kLha;
using core::archiver::kPkunzip;
using core::archiver::kPkzip;
using core::archiver::kUudx;
using core::archiver::kUuex;

// Output of a host command, or an empty text when it failed.
std::string run_host(const std::string& command) {
    test_support::HostRun run = test_support::run_host(command);
    // A tool that exits with an error yields an empty text even if it printed something first, so
    // a comparison with the non-empty expected contents fails instead of accepting partial output.
    return run.status == 0 ? run.output : std::string();
}

// Compares contents without printing megabytes of bytes when they differ.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // Stops at the first unequal byte or at the end of the shorter text: for "abc" against "abcd"
    // it reports offset 3, which is the length of the shorter one.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << actual.size() << " bytes, expected " << expected.size()
                                         << "; first difference at " << at;
}

class ArchiverRun : public ::testing::Test {
protected:
    ArchiverRun() {
        terminal::register_command_interpreter(m_programs, nullptr);
        terminal::register_archivers(m_programs);
        m_store = std::make_unique<job_test::JobStore>(&m_programs);
        // Needs the DOS machine that the store owns, so it comes after the store is made.
        terminal::install_video_bios(m_store->dos());
        // Exec runs a built-in program only through its marker file, so the interpreter and the
        // five archivers each get one. The archiver paths must match those the tests pass to
        // job().
        m_store->put("I/COMMAND.COM", terminal::marker_text("COMMAND"));
        for (const char* name : {"LHA", "PKZIP", "PKUNZIP", "UUEX", "UUDX"}) {
            m_store->put(std::string("D/DATA/ZORVELT/") + name + ".EXE",
                         terminal::marker_text(name));
        }
        m_store->put("D/DATA/MAIL/NOTE.TXT", "first line\r\nsecond line\r\n");
        std::string binary;
        // 251 is prime and does not divide 7919, so each stretch of 251 bytes holds every value
        // from 0 to 250 once, starting 0, 138, 25. The contents thus include zero, control and
        // high bytes, and the length of 70000 does not fit in 16 bits.
        for (int i = 0; i < 70000; ++i) {
            binary.push_back(static_cast<char>((i * 7919) % 251));
        }
        m_store->put("D/DATA/MAIL/DATA.BIN", binary);
        m_binary = binary;
    }

    job_test::JobStore& store() { return *m_store; }
    std::string host(const std::string& relative) const {
        return (m_store->root() / relative).string();
    }

    std::string m_binary;

private:
    // Declared before m_store, so it is built first and destroyed last; the pointer handed to the
    // store stays valid for the store's whole life.
    terminal::ProgramRegistry m_programs;
    std::unique_ptr<job_test::JobStore> m_store;
};

TEST_F(ArchiverRun, LhaArchiveIsReadByPeersAndUnpacksAgain) {
    // The options sit in a global table rather than in the job's arguments, so they are set before
    // the run starts.
    std::snprintf(config::tool_table.freeze_options, sizeof config::tool_table.freeze_options, "%s",
                  "-a1r2x1");
    store().job(1, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                "OUT.LZH", {"NOTE.TXT", "DATA.BIN"});
    // Everything below reads the archive this run makes, so a failure ends the test here.
    ASSERT_EQ(runner::run_archiver_job(1), 0);
    EXPECT_TRUE(store().gate.messages().empty());
    EXPECT_FALSE(store().exists("D/DATA/ZORVELT/ZORVLTBT.BAT")) << "work files are deleted";
    EXPECT_FALSE(store().exists("D/DATA/ZORVELT/ZORVLTTP.$$$"));

    const std::string archive = host("D/DATA/WORK/OUT.LZH");
    // lhasa checks every member's CRC; bsdtar gives the contents by name.
    EXPECT_EQ(run_host("lhasa tq '" + archive + "' >/dev/null 2>&1 && echo ok"), "ok\n");
    EXPECT_EQ(run_host("bsdtar -xOf '" + archive + "' NOTE.TXT"), "first line\r\nsecond line\r\n");
    EXPECT_TRUE(same_bytes(run_host("bsdtar -xOf '" + archive + "' DATA.BIN"), m_binary));

    // Operation 2 extracts: the former target folder is now the source, and the selected file is
    // the archive itself.
    store().job(2, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\WORK", "D:\\DATA\\MAIL2",
                "OUT.LZH", {"OUT.LZH"});
    // A new folder, so the files read back from it cannot be the originals still lying in MAIL.
    std::filesystem::create_directories(store().root() / "D/DATA/MAIL2");
    ASSERT_EQ(runner::run_archiver_job(2), 0);
    EXPECT_TRUE(same_bytes(store().read("D/DATA/MAIL2/DATA.BIN"), m_binary));
    EXPECT_EQ(store().read("D/DATA/MAIL2/NOTE.TXT"), "first line\r\nsecond line\r\n");
}

TEST_F(ArchiverRun, ZipArchiveIsReadByUnzipAndUnpacksAgain) {
    store().job(1, kPkzip, "D:\\DATA\\ZORVELT\\PKZIP.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                "OUT.ZIP", {"NOTE.TXT", "DATA.BIN"});
    ASSERT_EQ(runner::run_archiver_job(1), 0);
    const std::string archive = host("D/DATA/WORK/OUT.ZIP");
    EXPECT_TRUE(same_bytes(run_host("unzip -p '" + archive + "' DATA.BIN"), m_binary));

    std::filesystem::create_directories(store().root() / "D/DATA/MAIL2");
    store().job(2, kPkunzip, "D:\\DATA\\ZORVELT\\PKUNZIP.EXE", "D:\\DATA\\WORK", "D:\\DATA\\MAIL2",
                "OUT.ZIP", {"OUT.ZIP"});
    ASSERT_EQ(runner::run_archiver_job(2), 0);
    EXPECT_EQ(store().read("D/DATA/MAIL2/NOTE.TXT"), "first line\r\nsecond line\r\n");
}

TEST_F(ArchiverRun, UuencodedFileIsReadByUudecodeAndDecodesAgain) {
    store().job(1, kUuex, "D:\\DATA\\ZORVELT\\UUEX.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                "DATA.UUE", {"DATA.BIN"});
    ASSERT_EQ(runner::run_archiver_job(1), 0);
    // The -o option overrides the file name stored in the encoded text, so the decoded bytes
    // arrive as the command's output.
    EXPECT_TRUE(same_bytes(
        run_host("uudecode -o /dev/stdout '" + host("D/DATA/WORK/DATA.UUE") + "'"), m_binary));

    std::filesystem::create_directories(store().root() / "D/DATA/MAIL2");
    store().job(2, kUudx, "D:\\DATA\\ZORVELT\\UUDX.EXE", "D:\\DATA\\WORK", "D:\\DATA\\MAIL2",
                "DATA.UUE", {"DATA.UUE"});
    ASSERT_EQ(runner::run_archiver_job(2), 0);
    // The job names only DATA.UUE; the name DATA.BIN comes from the encoded file.
    EXPECT_TRUE(same_bytes(store().read("D/DATA/MAIL2/DATA.BIN"), m_binary));
}

// A run whose archiver fails is judged by its exit code: a failed
// extraction shows nothing itself, a failed compression message 28.
TEST_F(ArchiverRun, FailedRunsAreJudgedByTheExitCode) {
    // Plain text without an archive header, so the archiver starts but finds nothing it can
    // unpack.
    store().put("D/DATA/MAIL/BAD.LZH", "this is no archive");
    store().job(2, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\WORK",
                "BAD.LZH", {"BAD.LZH"});
    EXPECT_EQ(runner::run_archiver_job(2), -2);
    EXPECT_TRUE(store().gate.messages().empty()) << "a failed extraction shows nothing itself";

    // Empties the log so that the list checked at the end holds messages of the second run alone.
    store().gate.clear_log();
    // Nothing in this test creates the folder NOWHERE, so the archive has no place to be written.
    store().job(1, kLha, "D:\\DATA\\ZORVELT\\LHA.EXE", "D:\\DATA\\MAIL", "D:\\DATA\\NOWHERE",
                "OUT.LZH", {"NOTE.TXT"});
    EXPECT_EQ(runner::run_archiver_job(1), -2);
    EXPECT_EQ(store().gate.messages(), std::vector<int>{28});
}

} // namespace
