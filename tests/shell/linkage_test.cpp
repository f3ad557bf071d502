/*
 * Feeds hand-built linkage files to shell::read_linkage and checks its result, the single message
 * it may show and what it left in core::job_state. A good file yields 1 and fills the file list,
 * folder, labels and title; a bad one yields 0 and one message. The rows share one fixture, so the
 * loop itself must release the list block, reset the state, clear the log and replace the file
 * before a read. A last test calls read_linkage_header directly for its null arguments.
 */
#include "core/job_state.h"
#include "core/messages.h"
#include "shell/linkage.h"
#include "storage/far_memory.h"
#include "store_files.h"
#include "tool_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using core::job_state;
using shell_test::LinkageFile;
using shell_test::sj;

// Copies the entries out of the block behind job_state.file_list, so that a check can compare them
// as one vector. It depends on linkage.file_count, which read_linkage may have changed: a 0 in the
// file becomes 1.
std::vector<std::string> file_list() {
    std::vector<std::string> out;
    for (std::uint16_t i = 0; i < job_state.linkage.file_count; ++i) {
        const char* entry = core::file_list_entry(i);
        // An entry has 13 bytes, a name of up to 12 characters and its NUL. The bound keeps a
        // missing NUL from running into the next entry and makes it show up as a 13-character
        // name.
        out.emplace_back(entry, strnlen(entry, 13));
    }
    return out;
}

// One row: the file's raw bytes and what must come of them. Keeping bytes instead of a LinkageFile
// lets a row hold a file cut short at a chosen length.
struct LinkageCase {
    const char* name;
    std::string bytes;     // the linkage file; empty: there is none
    std::uint16_t read;    // result of read_linkage
    std::uint16_t message; // the one message shown, 0: none
    std::function<void()> check = [] {};
};

// Applies change to a default LinkageFile, whose document X.TXT in D:\DATA\MAIL has a record, so
// an unchanged file reads well.
LinkageFile with(std::function<void(LinkageFile&)> change) {
    LinkageFile f;
    change(f);
    return f;
}

// Provides a document folder on the main unit and one on the card, and fills in the process values
// that read_linkage relies on, since these tests do not go through tool_main.
class LinkageTest : public shell_test::ToolFixture {
protected:
    void SetUp() override {
        ToolFixture::SetUp();
        put("D:\\DATA\\MAIL\\X.TXT", "text");
        put("D:\\DATA\\MAIL\\A.LZH", "archive");
        // X.TXT has a record here and on the card with different titles, so the title tells which
        // folder was read.
        put("D:\\DATA\\MAIL\\DIRINFO.SYS",
            shell_test::dirinfo({{"X.TXT", sj(u8"報告書")}, {"A.LZH", "ARCHIVE"}}));
        put("A:\\DATA\\CARDDOCS\\X.TXT", "text");
        put("A:\\DATA\\CARDDOCS\\DIRINFO.SYS", shell_test::dirinfo({{"X.TXT", "ON CARD"}}));
        // Set once for all rows: the loop resets job_state but does not fill core::process again.
        core::process.main_window = shell_test::RecordingGate::kWindow;
        std::snprintf(core::process.linkage_path, sizeof core::process.linkage_path,
                      "D:\\SYS\\LINK.DAT");
    }
};

TEST_F(LinkageTest, FilesAndTheirFaults) {
    // Folder, document and entries are all in lower case. B.LZH and C.LZH are not on the disk, yet
    // the read is expected to succeed, so being listed does not require the file to exist.
    const std::string lower_entries = with([](LinkageFile& f) {
                                          f.file_count = 3;
                                          f.operation = 2;
                                          f.document_file = "x.txt";
                                          f.source_folder = "d:\\data\\mail";
                                          f.entries = {"a.lzh", "b.lzh", "c.lzh"};
                                      }).bytes();
    std::string truncated = LinkageFile().bytes();
    // One byte less than the 425-byte header.
    truncated.resize(424);
    std::string cut_list = with([](LinkageFile& f) {
                               f.file_count = 3;
                               f.entries = {"a.txt", "b.txt", "c.txt"};
                           }).bytes();
    // Leaves the header, one whole entry of 13 bytes and 3 bytes of the second. Hence A.TXT, then
    // B.T from the cut b.txt, then an empty third entry.
    cut_list.resize(425 + 13 + 3);
    // The limits come from the 13-byte entries: 5041 of them take 65533 bytes and fit in 64 KiB,
    // 5042 would take 65546. Rows with message 12 are refused as malformed, whereas message 30
    // means that the header was accepted but no record was found.
    const std::vector<LinkageCase> cases = {
        {"file_count 0: the document is the one entry", LinkageFile().bytes(), 1, 0,
         [] {
             // The count is corrected in the state as well, so code that loops over the list needs
             // no special case for a single document.
             EXPECT_EQ(job_state.linkage.file_count, 1);
             EXPECT_EQ(file_list(), std::vector<std::string>{"X.TXT"});
             EXPECT_STREQ(job_state.job.folder, "D:\\DATA\\MAIL");
             EXPECT_STREQ(job_state.job.file_name, "X.TXT");
             EXPECT_EQ(std::string(job_state.job.title), sj(u8"報告書"));
             EXPECT_EQ(job_state.folder_medium, core::medium::kMainUnit);
             EXPECT_STREQ(job_state.main_folder_label, "[MAIL]");
             EXPECT_STREQ(job_state.card_folder_label, "");
         }},
        {"lower-case names are held in capitals; decompress proposes the first", lower_entries, 1,
         0,
         [] {
             EXPECT_EQ(file_list(), (std::vector<std::string>{"A.LZH", "B.LZH", "C.LZH"}));
             EXPECT_STREQ(job_state.linkage.source_folder, "D:\\DATA\\MAIL");
             EXPECT_STREQ(job_state.linkage.document_file, "X.TXT");
             EXPECT_STREQ(job_state.job.file_name, "A.LZH");
         }},
        {"an entry without NUL keeps 12 characters", with([](LinkageFile& f) {
                                                         f.file_count = 1;
                                                         // Thirteen characters fill the entry and leave no
                                                         // room for the NUL; the final Z gives way to it.
                                                         f.entries = {"ABCDEFGH.TXTZ"};
                                                     }).bytes(),
         1, 0, [] { EXPECT_EQ(file_list(), std::vector<std::string>{"ABCDEFGH.TXT"}); }},
        {"a header of 425 bytes with two entries reads two empty ones",
         with([](LinkageFile& f) { f.file_count = 2; }).bytes(), 1, 0,
         [] {
             // The file ends right after the header, so neither entry has any bytes to read. They
             // come out empty and not as leftover memory.
             EXPECT_EQ(file_list(), (std::vector<std::string>{"", ""}));
         }},
        {"a list cut inside an entry keeps what was read of it", cut_list, 1, 0,
         [] {
             EXPECT_EQ(file_list(), (std::vector<std::string>{"A.TXT", "B.T", ""}));
         }},
        {"a folder on the card: medium 1, its label cut to 13",
         with([](LinkageFile& f) { f.source_folder = "A:\\DATA\\CARDDOCS"; }).bytes(), 1, 0,
         [] {
             // The medium decides which label is filled; the other one must stay empty.
             EXPECT_EQ(job_state.folder_medium, core::medium::kCard);
             EXPECT_STREQ(job_state.card_folder_label, "[CARDDOCS]");
             EXPECT_STREQ(job_state.main_folder_label, "");
             EXPECT_STREQ(job_state.job.title, "ON CARD");
         }},
        {"a folder name of 14 characters is cut to 13 in its label",
         with([](LinkageFile& f) { f.source_folder = "D:\\DATA\\ABCDEFGHIJKLMN"; }).bytes(), 0, 30,
         [] { EXPECT_STREQ(job_state.main_folder_label, "[ABCDEFGHIJKLM]"); }},
        {"no linkage file", "", 0, 13},
        {"a truncated header", truncated, 0, 12,
         [] { EXPECT_STREQ(job_state.linkage.return_app, ""); }},
        {"no document selected", with([](LinkageFile& f) { f.document_file = ""; }).bytes(), 0, 14},
        {"no record for the document",
         with([](LinkageFile& f) { f.document_file = "Y.TXT"; }).bytes(), 0, 30},
        // The hostile headers are refused whole, so nothing of them is kept.
        {"a file_count whose entries would pass 64 KiB",
         with([](LinkageFile& f) { f.file_count = 5042; }).bytes(), 0, 12,
         [] { EXPECT_EQ(job_state.file_list, nullptr); }},
        {"the largest file_count that fits is read",
         with([](LinkageFile& f) { f.file_count = 5041; }).bytes(), 1, 0,
         [] { EXPECT_EQ(job_state.linkage.file_count, 5041); }},
        {"a source folder of 247 bytes without NUL", with([](LinkageFile& f) {
                                                         f.source_folder =
                                                             "D:\\DATA\\" + std::string(239, 'M');
                                                         // A valid return path in a refused header: the check
                                                         // expects it empty, which shows that good fields are
                                                         // not kept either.
                                                         f.return_app = "I:\\AP\\OTHER.EXE";
                                                     }).bytes(),
         0, 12, [] { EXPECT_STREQ(job_state.linkage.return_app, ""); }},
        {"a source folder too long for the job's folder",
         with([](LinkageFile& f) {
             // 8 + 120 = 128 characters, one more than the job's folder can hold with its NUL.
             f.source_folder = "D:\\DATA\\" + std::string(120, 'M');
         }).bytes(),
         0, 12, [] { EXPECT_STREQ(job_state.job.folder, ""); }},
        {"the longest source folder that fits", with([](LinkageFile& f) {
                                                    // 8 + 119 = 127 characters, which fit. The row still
                                                    // ends with message 30, as this folder has no
                                                    // records, but the length check shows that the path
                                                    // was copied whole.
                                                    f.source_folder =
                                                        "D:\\DATA\\" + std::string(119, 'M');
                                                }).bytes(),
         0, 30, [] { EXPECT_EQ(std::strlen(job_state.job.folder), 127U); }},
        {"a document name without NUL",
         with([](LinkageFile& f) { f.document_file = "ABCDEFGH.TXTX"; }).bytes(), 0, 12},
        {"a return path without NUL",
         with([](LinkageFile& f) { f.return_app = std::string(64, 'R'); }).bytes(), 0, 12},
    };
    for (const LinkageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the list of the row before while job_state still holds its pointer, ahead of the
        // reset.
        storage::release_far_block(&job_state.file_list);
        core::reset_job_state();
        m_gate.clear_log();
        // Removing a file that is not there is no error, so this also works on the first row and
        // after the row without a file.
        std::filesystem::remove(host("D:\\SYS\\LINK.DAT"));
        // An empty string stands for no file at all, so this table cannot express a linkage file
        // of zero bytes.
        if (!c.bytes.empty()) {
            put("D:\\SYS\\LINK.DAT", c.bytes);
        }
        EXPECT_EQ(shell::read_linkage(), c.read);
        if (c.message == 0) {
            EXPECT_TRUE(m_gate.boxes().empty());
        } else {
            // An assertion, because the next line reads element 0.
            ASSERT_EQ(m_gate.boxes().size(), 1U);
            EXPECT_EQ(m_gate.boxes()[0], std::string(core::message_text(c.message)));
        }
        if (c.check) {
            c.check();
        }
    }
    // The loop frees a block only at the start of the following row, so the last row's block is
    // left to this call.
    storage::release_far_block(&job_state.file_list);
}

TEST_F(LinkageTest, AHeaderReadNeedsAPathAndADestination) {
    // Zeroed to begin with, so the 1 found at offset 22 afterwards must have come from the file.
    std::uint8_t header[425]{};
    put("D:\\SYS\\LINK.DAT", LinkageFile().bytes());
    EXPECT_EQ(shell::read_linkage_header(nullptr, header), 0);
    EXPECT_EQ(shell::read_linkage_header("D:\\SYS\\LINK.DAT", nullptr), 0);
    EXPECT_EQ(shell::read_linkage_header("D:\\SYS\\LINK.DAT", header), 1);
    EXPECT_EQ(header[22], 1);
}

} // namespace
