// Store conventions: the environment file, path building, reserved names,
// the comparisons, the space queries and the guarded close.

#include "docstore/document_registration.h"
#include "docstore/listing.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "docstore/tool_menu.h"
#include "store_fixture.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace docstore_test {
namespace {

using namespace docstore;

// Each row expects init_store to answer 1, even with the file missing or too short. The setting
// becomes 1 when byte 5 is exactly 1 and 0 in the other rows, so a 2 there does not count as set.
TEST_F(StoreTest, HideSettingComesFromByteFiveOfTheEnvironmentFile) {
    struct Row {
        const char* what;
        bool present;
        std::string bytes;
        std::uint16_t hide;
    };
    const Row rows[] = {
        {"missing", false, "", 0},
        {"byte 5 is 1", true, std::string("\0\0\0\0\0\x01\0", 7), 1},
        {"byte 5 is 2", true, std::string("\0\0\0\0\0\x02\0", 7), 0},
        {"shorter than 6 bytes", true, std::string("\x01\x01\x01\x01\x01", 5), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(host("D/SYS/ENVIRON.SYS"));
        if (row.present) {
            write_file(host("D/SYS/ENVIRON.SYS"), row.bytes);
        }
        // A value none of the rows expects, so a row that wants 0 passes only if init_store really
        // wrote the setting.
        store_state().hide_setting = 7;
        EXPECT_EQ(init_store(), 1);
        EXPECT_EQ(store_state().hide_setting, row.hide);
        EXPECT_EQ(dos().open_file_count(), 0U);
    }
}

TEST(StorePaths, BuildStorePathJoinsPartsAfterTheDrivePrefix) {
    struct Row {
        std::uint8_t drive;
        const char* a;
        const char* b;
        const char* c;
        const char* expected;
    };
    // Drive 0 gives D:, drives 1 and 2 both give A:, and 0xFF adds no prefix. Null parts are
    // skipped, and a separator between parts has to be passed as a part of its own.
    const Row rows[] = {
        {0, "DATA", "\\", "MAIL", "D:\\DATA\\MAIL"},
        {1, "DATA", nullptr, nullptr, "A:\\DATA"},
        {2, "DATA", nullptr, nullptr, "A:\\DATA"},
        {0xFF, "DATA\\X", "\\", "Y.TXT", "DATA\\X\\Y.TXT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        char out[kPathBytes] = "junk";
        EXPECT_TRUE(build_store_path(out, sizeof out, row.drive, row.a, row.b, row.c));
        EXPECT_STREQ(out, row.expected);
    }
    // A path that would not fit is refused whole, never cut.
    char small[8];
    // The full path D:\DATA\MAIL needs 12 characters and a NUL, 13 bytes against the 8 given. The
    // buffer starts uninitialised, so the empty string checked next has to come from the refusal
    // itself.
    EXPECT_FALSE(build_store_path(small, sizeof small, 0, "DATA\\MAIL"));
    EXPECT_STREQ(small, "");
}

TEST(StoreNames, ReservedNames) {
    struct Row {
        const char* name;
        bool reserved;
    };
    // The near misses matter most: readme.adr is reserved but A.B.ADR is not, so comparing just
    // the last four characters would fail. ^W counts at the start of a name, in either letter
    // case.
    const Row rows[] = {
        {"DIRINFO.SYS", true},
        {"dirinfo.sys", true},
        {"DATAINFO.SYS", true},
        {"ADRINFO.SYS", true},
        {"readme.adr", true},
        {"A.B.ADR", false},
        {".", true},
        {"..", true},
        {"CONTRL.FIL", true},
        {"CONTROL.FIL", false},
        {"^WTEMP", true},
        {"^wTEMP", true},
        {"W^TEMP", false},
        {"NOTE.TXT", false},
        {"ADR", false},
        {"X.ADRX", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_reserved_name(row.name), row.reserved);
    }
}

TEST(StoreNames, TheThreeComparisons) {
    EXPECT_TRUE(names_equal_exact("ABC", "ABC"));
    EXPECT_FALSE(names_equal_exact("ABC", "abc"));
    EXPECT_FALSE(names_equal_exact("ABC", "ABCD"));
    EXPECT_TRUE(names_equal_case_blind("ReadMe.Txt", "README.TXT"));
    EXPECT_FALSE(names_equal_case_blind("README", "README1"));
    // Only single-byte letters fold: "@" (0x40) is not "`" (0x60).
    EXPECT_FALSE(names_equal_case_blind("@", "`"));
    // Ordering is by unsigned bytes: a double-byte name sorts after ASCII.
    EXPECT_LT(compare_names("ZZZ", sjis(u8"受信BOX").c_str()), 0);
    EXPECT_LT(compare_names("AB", "ABC"), 0);
    EXPECT_EQ(compare_names("AB", "AB"), 0);
}

TEST_F(StoreTest, SpaceQueriesCountClustersOfTheDrive) {
    dos().fill_drive('D', 3);
    EXPECT_EQ(free_bytes(kDosDriveD), 3U * m_settings.drive_d.cluster_bytes);
    EXPECT_EQ(cluster_bytes(kDosDriveD), m_settings.drive_d.cluster_bytes);
    EXPECT_EQ(store_state().store_error, 0);
    // A drive that does not exist.
    EXPECT_EQ(free_bytes(26), 0U);
    EXPECT_EQ(cluster_bytes(26), 0);
    EXPECT_EQ(store_state().store_error, store_code::kNoClusterSize);
}

TEST_F(StoreTest, AFailedCloseIsRetriedWithTheCardRequestAndLeaves19) {
    make_folder("A", "X");
    platform::FileHandle file = 0;
    ASSERT_EQ(dos().create("A:\\DATA\\X\\F.TXT", 0, 0, file), 0);
    std::uint16_t done = 0;
    ASSERT_EQ(dos().write(file, "data", 4, done), 0);
    terminal::DosFault fault;
    fault.call = terminal::DosCall::Close;
    dos().inject_fault(fault);

    // The retry does close the file, yet the answer is still false and the error code stays, so
    // the caller learns of the first failure.
    EXPECT_FALSE(close_guarded(file));
    EXPECT_EQ(store_state().store_error, store_code::kCloseFailed);
    EXPECT_EQ(dos().open_file_count(), 0U); // the second close went through
    EXPECT_EQ(dos().disk_resets(), 1U);
    const auto& requests = dos().block_requests();
    ASSERT_EQ(requests.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].drive, 1);
        EXPECT_EQ(requests[i].cx, 0x086C);
        EXPECT_EQ(requests[i].params[0], 0);
    }
    EXPECT_EQ(requests[0].params[1], 1);
    EXPECT_EQ(requests[1].params[1], 0);
    EXPECT_EQ(read_file(host("A/DATA/X/F.TXT")), "data");
}

TEST_F(StoreTest, ShortReadsAndWritesRecordTheirCodeAndCloseWhenAsked) {
    write_file(host("D/DATA/S.BIN"), "abc");
    platform::FileHandle file = 0;
    ASSERT_EQ(dos().open("D:\\DATA\\S.BIN", platform::open_mode::kReadWrite, file), 0);
    char buffer[8];
    // Eight bytes are asked of a file of three. With the last argument false the handle survives
    // the failure, and the write below goes on using it.
    EXPECT_FALSE(read_exact(file, buffer, 8, false));
    EXPECT_EQ(store_state().store_error, store_code::kReadFailed);
    EXPECT_EQ(dos().open_file_count(), 1U);

    dos().fill_drive('D', 0);
    std::string big(5000, 'x');
    // With no free cluster the file can grow only to the end of the space it holds, so the 5000
    // bytes do not all go in. The last argument true closes the handle on this failure.
    EXPECT_FALSE(write_exact(file, big.data(), static_cast<std::uint16_t>(big.size()), true));
    EXPECT_EQ(store_state().store_error, store_code::kWriteFailed);
    EXPECT_EQ(dos().open_file_count(), 0U);
}

} // namespace
} // namespace docstore_test

namespace docstore_test {
namespace {

TEST_F(StoreTest, WithoutMemoryTheOperationsAnswer1AndCloseTheirFiles) {
    // NEW.TXT is on the disk but not in the list, and the folder list and tool menu hold one entry
    // each, so the operations have real work and cannot succeed early.
    const fs::path folder = make_folder("D", "MAIL", {"A.TXT", "NEW.TXT"});
    write_file(folder / "DIRINFO.SYS", dirinfo({"A.TXT"}));
    write_file(host("D/DATA/DATAINFO.SYS"), header("AFCD", 1) + field("MAIL", 13));
    write_file(host("D/SYS/FIL_TOOL.SYS"), u16le(1) + tool_entry(1, "M"));
    const std::string before = read_file(folder / "DIRINFO.SYS");
    dos().exhaust_memory(true);
    struct Row {
        const char* what;
        std::function<std::uint16_t()> run;
    };
    const Row rows[] = {
        {"sync_documents", [] { return docstore::sync_documents("D:\\DATA\\MAIL"); }},
        {"list_documents",
         [] {
             std::uint16_t count = 0;
             docstore::DocumentEntry* entries = nullptr;
             return docstore::list_documents("D:\\DATA\\MAIL", nullptr, &count, &entries, 0);
         }},
        {"list_folders",
         [] {
             std::uint16_t count = 0;
             docstore::FolderRecord* names = nullptr;
             return docstore::list_folders(docstore::kMainUnit, &count, &names);
         }},
        {"add_document",
         [] {
             docstore::DocumentRecord r;
             std::strcpy(r.name, "NEW.TXT");
             return docstore::add_document("D:\\DATA\\MAIL", &r);
         }},
        {"remove_tool_entry", [] { return docstore::remove_tool_entry("M", 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.run(), store_code::kNoMemory);
        EXPECT_EQ(dos().open_file_count(), 0U);
        // An operation that gave up halfway would show here, since sync_documents and add_document
        // both had NEW.TXT to add.
        EXPECT_EQ(read_file(folder / "DIRINFO.SYS"), before);
    }
}

} // namespace
} // namespace docstore_test
