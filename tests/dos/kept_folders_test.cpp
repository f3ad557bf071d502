// Folders a walk keeps open and indexed between calls: whatever the host
// or DOS changes between two calls, the second one sees it.

#include "store_fixture.h"

#include <functional>

namespace dos_test {
namespace {

namespace err = platform::dos_error;

struct Read {
    std::uint16_t error = err::kNone;
    std::string bytes;
};

Read read_dos(terminal::DosMachine& dos, const std::string& path) {
    Read r;
    platform::FileHandle h = 0;
    r.error = dos.open(path.c_str(), platform::open_mode::kRead, h);
    if (r.error != err::kNone) {
        return r;
    }
    char buffer[64];
    std::uint16_t done = 0;
    dos.read(h, buffer, sizeof(buffer), done);
    r.bytes.assign(buffer, done);
    dos.close(h);
    return r;
}

TEST_F(StoreTest, HostChangesBetweenCallsAreSeen) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& d, const fs::path& outside)> change;
        const char* path;
        std::uint16_t error;
        const char* bytes;
    };
    const Row rows[] = {
        {"a file made after a miss",
         [](const fs::path& d, const fs::path&) { write_host(d / "DATA/sub/new.txt", "new"); },
         "D:\\DATA\\SUB\\NEW.TXT", err::kNone, "new"},
        {"a file removed",
         [](const fs::path& d, const fs::path&) { fs::remove(d / "DATA/sub/F.TXT"); },
         "D:\\DATA\\SUB\\F.TXT", err::kFileNotFound, ""},
        {"a folder removed and made again",
         [](const fs::path& d, const fs::path&) {
             fs::remove_all(d / "DATA/sub");
             write_host(d / "DATA/sub/F.TXT", "again");
         },
         "D:\\DATA\\SUB\\F.TXT", err::kNone, "again"},
        {"a folder replaced by a link",
         [](const fs::path& d, const fs::path& outside) {
             fs::remove_all(d / "DATA/sub");
             fs::create_symlink(outside, d / "DATA/sub");
         },
         "D:\\DATA\\SUB\\SECRET.TXT", err::kPathNotFound, ""},
        {"a parent renamed",
         [](const fs::path& d, const fs::path&) { fs::rename(d / "DATA", d / "OTHER"); },
         "D:\\DATA\\SUB\\F.TXT", err::kPathNotFound, ""},
        {"the DOS name itself made next to a case variant",
         [](const fs::path& d, const fs::path&) { write_host(d / "DATA/SUB/F.TXT", "direct"); },
         "D:\\DATA\\SUB\\F.TXT", err::kNone, "direct"},
        {"the drive's folder replaced",
         [](const fs::path& d, const fs::path&) {
             fs::remove_all(d);
             write_host(d / "DATA/sub/F.TXT", "fresh");
         },
         "D:\\DATA\\SUB\\F.TXT", err::kNone, "fresh"},
        {"the drive's folder renamed away and made again",
         [](const fs::path& d, const fs::path&) {
             fs::rename(d, d.string() + ".old");
             write_host(d / "DATA/sub/F.TXT", "moved");
         },
         "D:\\DATA\\SUB\\F.TXT", err::kNone, "moved"},
        {"the drive's folder renamed away",
         [](const fs::path& d, const fs::path&) { fs::rename(d, d.string() + ".gone"); },
         "D:\\DATA\\SUB\\F.TXT", err::kPathNotFound, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(host("D"));
        fs::remove_all(host("D").string() + ".old");
        fs::remove_all(host("D").string() + ".gone");
        write_host(host("D") / "DATA/sub/F.TXT", "old");
        // Both walks keep the folders: one that finds, one that misses.
        ASSERT_EQ(read_dos(dos(), "D:\\DATA\\SUB\\F.TXT").bytes, "old");
        ASSERT_EQ(read_dos(dos(), "D:\\DATA\\SUB\\NEW.TXT").error, err::kFileNotFound);
        row.change(host("D"), m_base / "outside");
        const Read r = read_dos(dos(), row.path);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.bytes, row.bytes);
    }
}

TEST_F(StoreTest, KeptFoldersFollowTheirRenameAndRemoval) {
    write_host(host("D") / "DATA/OLD/F.TXT", "old");
    ASSERT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").bytes, "old");
    ASSERT_EQ(dos().rename("D:\\DATA\\OLD", "D:\\DATA\\NEW"), err::kNone);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").error, err::kPathNotFound);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\NEW\\F.TXT").bytes, "old");

    // A folder made again under the old name is a new, empty one.
    ASSERT_EQ(dos().make_directory("D:\\DATA\\OLD"), err::kNone);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").error, err::kFileNotFound);
    put("D:\\DATA\\OLD\\G.TXT", "g");
    EXPECT_EQ(read_host(host("D") / "DATA/OLD/G.TXT"), "g");
    EXPECT_FALSE(fs::exists(host("D") / "DATA/NEW/G.TXT"));

    ASSERT_EQ(dos().remove("D:\\DATA\\OLD\\G.TXT"), err::kNone);
    ASSERT_EQ(dos().remove_directory("D:\\DATA\\OLD"), err::kNone);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\G.TXT").error, err::kPathNotFound);
    EXPECT_FALSE(fs::exists(host("D") / "DATA/OLD"));
}

} // namespace
} // namespace dos_test
