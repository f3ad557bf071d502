// Folders a walk keeps open and indexed between calls: whatever the host
// or DOS changes between two calls, the second one sees it.

#include "store_fixture.h"

#include <functional>
#include <sys/xattr.h>

namespace dos_test {
namespace {

namespace err = platform::dos_error;

// Outcome of one open and read; bytes stays empty when the open fails.
struct Read {
    std::uint16_t error = err::kNone;
    std::string bytes;
};

// Opens by the full path, so each call walks the folders again and has to notice what changed. The
// error reported is that of the open; one read of up to 64 bytes is enough for the short texts
// used here.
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
    // The change runs on the host between two DOS calls; path, error and bytes describe the call
    // after it.
    struct Row {
        const char* name;
        std::function<void(const fs::path& d, const fs::path& outside)> change;
        const char* path;
        std::uint16_t error;
        const char* bytes;
    };
    // The texts differ from row to row, so the bytes tell which file was reached. Where DATA/sub
    // and DATA/SUB both exist, the one spelled exactly like the DOS name wins: "direct" is
    // expected, not "old".
    const Row rows[] = {
        {"a file made after a miss",
         [](const fs::path& d, const fs::path&) { write_host(d / "DATA/sub/new.txt", "new"); },
         "D:\\DATA\\SUB\\NEW.TXT", err::kNone, "new"},
        {"a file removed",
         [](const fs::path& d, const fs::path&) { fs::remove(d / "DATA/sub/F.TXT"); },
         "D:\\DATA\\SUB\\F.TXT", err::kFileNotFound, ""},
        {"a folder removed and made again",
         [](const fs::path& d, const fs::path&) {
             // The new folder has the same name but is another directory. A handle kept on the
             // removed one would still work and find nothing in it.
             fs::remove_all(d / "DATA/sub");
             write_host(d / "DATA/sub/F.TXT", "again");
         },
         "D:\\DATA\\SUB\\F.TXT", err::kNone, "again"},
        {"a folder replaced by a link",
         [](const fs::path& d, const fs::path& outside) {
             fs::remove_all(d / "DATA/sub");
             // The link leads to a folder outside the drive, so it must count as a missing folder
             // even though its name matches.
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
             // An open handle follows a renamed folder, so a kept root would go on reading "old"
             // under the new host name. The path has to be checked again to reach "moved".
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
        // Earlier rows leave renamed copies next to the drive folder. The machine itself is not
        // reset, so what it kept from the row before is put to the test as well.
        fs::remove_all(host("D"));
        fs::remove_all(host("D").string() + ".old");
        fs::remove_all(host("D").string() + ".gone");
        write_host(host("D") / "DATA/sub/F.TXT", "old");
        // Both walks keep the folders: one that finds, one that misses.
        ASSERT_EQ(read_dos(dos(), "D:\\DATA\\SUB\\F.TXT").bytes, "old");
        // This miss matters for the first row: a remembered absence of NEW.TXT must not outlive
        // the making of the file.
        ASSERT_EQ(read_dos(dos(), "D:\\DATA\\SUB\\NEW.TXT").error, err::kFileNotFound);
        row.change(host("D"), m_base / "outside");
        const Read r = read_dos(dos(), row.path);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.bytes, row.bytes);
    }
}

// An entry's DOS bits are kept with its folder once read: the host setting,
// clearing or replacing them is seen by the next call all the same.
TEST_F(StoreTest, BitsChangedOnTheHostAreSeen) {
    write_host(host("D") / "DATA/F.TXT", "f");
    write_host(host("D") / "DATA/OTHER.TXT", "o");
    const fs::path file = host("D") / "DATA/F.TXT";
    // Writes the attribute byte straight to the host file, past the DOS layer. Flags of 0 let it
    // create or replace the value, and the l form does not follow a link.
    const auto set_bits = [](const fs::path& path, std::uint8_t bits) {
        return lsetxattr(path.c_str(), "user.zorvelt.dos", &bits, 1, 0) == 0;
    };
    // This call both finds out whether the file system takes user attributes and hides OTHER.TXT,
    // which the listing and the move below depend on.
    if (!set_bits(host("D") / "DATA/OTHER.TXT", 0x02)) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    const auto attributes = [this](const char* path) {
        // Starts with a value no row expects, so a call that leaves it untouched is noticed.
        std::uint8_t a = 0xFF;
        EXPECT_EQ(dos().get_attributes(path, a), 0) << path;
        return a;
    };
    // Mask 0 leaves out hidden files, so the listing shows whether a search uses fresh bits too,
    // not just get_attributes.
    const auto listed = [this]() {
        std::vector<std::string> names;
        platform::FindData d;
        for (std::uint16_t e = dos().find_first("D:\\DATA\\*.*", 0, d); e == 0;
             e = dos().find_next(d)) {
            names.emplace_back(d.name);
        }
        return names;
    };
    EXPECT_EQ(attributes("D:\\DATA\\F.TXT"), 0x00);
    EXPECT_EQ(listed(), (std::vector<std::string>{"F.TXT"}));

    // Hidden and archive make 0x22. The hidden bit alone takes F.TXT off the list, which is now
    // empty.
    ASSERT_TRUE(set_bits(file, 0x02 | 0x20));
    EXPECT_EQ(attributes("D:\\DATA\\F.TXT"), 0x22);
    EXPECT_EQ(listed(), std::vector<std::string>{});

    ASSERT_EQ(lremovexattr(file.c_str(), "user.zorvelt.dos"), 0);
    EXPECT_EQ(attributes("D:\\DATA\\F.TXT"), 0x00);

    // Another file moved into its place brings its own bits.
    fs::rename(host("D") / "DATA/OTHER.TXT", file);
    // The attribute belongs to the file and not to its name, so the 0x02 set on OTHER.TXT arrives
    // with the rename. Bits kept by name would still say 0x00.
    EXPECT_EQ(attributes("D:\\DATA\\F.TXT"), 0x02);
    // DOS's own changes are seen at once.
    EXPECT_EQ(dos().set_attributes("D:\\DATA\\F.TXT", 0x04), 0);
    EXPECT_EQ(attributes("D:\\DATA\\F.TXT"), 0x04);
}

// Here DOS itself changes the folders, and what was kept under the old path must go with the
// rename or the removal.
TEST_F(StoreTest, KeptFoldersFollowTheirRenameAndRemoval) {
    write_host(host("D") / "DATA/OLD/F.TXT", "old");
    ASSERT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").bytes, "old");
    ASSERT_EQ(dos().rename("D:\\DATA\\OLD", "D:\\DATA\\NEW"), err::kNone);
    // The path error says that the folder is gone; after it is made again, the same read gives the
    // file error instead.
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").error, err::kPathNotFound);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\NEW\\F.TXT").bytes, "old");

    // A folder made again under the old name is a new, empty one.
    ASSERT_EQ(dos().make_directory("D:\\DATA\\OLD"), err::kNone);
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\F.TXT").error, err::kFileNotFound);
    put("D:\\DATA\\OLD\\G.TXT", "g");
    EXPECT_EQ(read_host(host("D") / "DATA/OLD/G.TXT"), "g");
    // If OLD still led to the folder that was moved, the new file would land in NEW.
    EXPECT_FALSE(fs::exists(host("D") / "DATA/NEW/G.TXT"));

    ASSERT_EQ(dos().remove("D:\\DATA\\OLD\\G.TXT"), err::kNone);
    ASSERT_EQ(dos().remove_directory("D:\\DATA\\OLD"), err::kNone);
    // The removed folder must not answer from what was kept of it, so this is again a path error.
    EXPECT_EQ(read_dos(dos(), "D:\\DATA\\OLD\\G.TXT").error, err::kPathNotFound);
    EXPECT_FALSE(fs::exists(host("D") / "DATA/OLD"));
}

} // namespace
} // namespace dos_test
