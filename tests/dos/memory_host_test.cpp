// The DOS calls on drives kept in memory: the same answers as on the host
// folders, with nothing on the disk.

#include "dos/dos_machine.h"
#include "dos/host.h"

#include <gtest/gtest.h>
#include <string>

namespace {

namespace err = platform::dos_error;
namespace attr = platform::attribute;
using platform::FileHandle;

// Exercises the DOS calls on a machine whose drives are kept in memory. The put and get helpers go
// through the DOS, while drive reaches the storage behind it, so a test can prepare on one side
// and check on the other. Drive A is made small, 64 clusters of 1,024 bytes, to give exact
// free-space numbers. The last test builds a machine of its own, whose memory drives have a
// capacity of their own.
class MemoryDrives : public ::testing::Test {
protected:
    MemoryDrives() {
        m_settings.drive('A')->capacity_bytes = 64 * 1024;
        m_settings.drive('A')->cluster_bytes = 1024;
        m_dos = std::make_unique<terminal::DosMachine>(terminal::dos::memory_drives(), m_settings,
                                                       nullptr, nullptr);
    }
    terminal::DosMachine& dos() { return *m_dos; }
    // The cast is not checked at run time; it holds because the machine was built on
    // memory_drives.
    terminal::dos::MemoryHost& drive(char letter) {
        return *static_cast<terminal::dos::MemoryHost*>(m_dos->drive_host(letter));
    }
    // Writes a whole file and answers the first error. A write that takes fewer bytes without an
    // error becomes kWriteFault, so a caller need not look at the number written. The length is
    // cut to 16 bits, so bytes must stay below 65,536.
    std::uint16_t put(const char* path, const std::string& bytes, std::uint16_t mode = 0) {
        FileHandle h = 0;
        if (const std::uint16_t e = dos().create(path, 0, mode, h); e != err::kNone) {
            return e;
        }
        std::uint16_t done = 0;
        const std::uint16_t e =
            dos().write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done);
        dos().close(h);
        return e != err::kNone ? e : done == bytes.size() ? err::kNone : err::kWriteFault;
    }
    std::string get(const char* path, std::uint16_t mode = 0) {
        FileHandle h = 0;
        if (dos().open(path, mode, h) != err::kNone) {
            // A file that cannot be opened gives this mark, which tells it from an empty file.
            return "<none>";
        }
        std::string out;
        // Such a small buffer makes reading go on over several calls. The 18 characters of the
        // text test need at least three, so the file position and the line-end conversion must
        // carry over from one read to the next.
        char buffer[7];
        std::uint16_t got = 0;
        while (dos().read(h, buffer, sizeof(buffer), got) == err::kNone && got > 0) {
            out.append(buffer, got);
        }
        dos().close(h);
        return out;
    }

    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

TEST_F(MemoryDrives, FilesAndFoldersComeAndGoByTheirDosNames) {
    ASSERT_EQ(dos().make_directory("D:\\DATA"), err::kNone);
    // Names are matched without regard to letter case, so this is the folder just made and is
    // refused as existing already.
    EXPECT_EQ(dos().make_directory("D:\\data"), err::kAccessDenied);
    EXPECT_EQ(dos().make_directory("D:\\NO\\SUB"), err::kPathNotFound);
    ASSERT_EQ(put("d:\\data\\readme.txt", "line one\nline two\n", platform::open_mode::kText),
              err::kNone);
    // Stored names are upper case whatever the caller wrote. Text mode turns each line feed into
    // CR LF on the way in, so 18 characters are stored as 20 bytes.
    EXPECT_EQ(drive('D').get("DATA\\README.TXT"), "line one\r\nline two\r\n");
    EXPECT_EQ(get("D:\\DATA\\README.TXT", platform::open_mode::kText), "line one\nline two\n");

    EXPECT_EQ(dos().rename("D:\\DATA\\README.TXT", "D:\\DATA\\X.TXT"), err::kNone);
    EXPECT_EQ(put("D:\\DATA\\Y.TXT", "y"), err::kNone);
    // A rename does not replace a file that has the new name already.
    EXPECT_EQ(dos().rename("D:\\DATA\\X.TXT", "D:\\DATA\\Y.TXT"), err::kAccessDenied);
    // A folder cannot be moved into itself.
    EXPECT_EQ(dos().rename("D:\\DATA", "D:\\DATA\\IN"), err::kAccessDenied);
    EXPECT_EQ(dos().remove_directory("D:\\DATA"), err::kAccessDenied); // not empty
    EXPECT_EQ(dos().remove("D:\\DATA\\X.TXT"), err::kNone);
    EXPECT_EQ(dos().remove("D:\\DATA\\X.TXT"), err::kFileNotFound);
    // A missing folder on the way is told apart from a missing file in a folder that exists, as in
    // the call before.
    EXPECT_EQ(dos().remove("D:\\NONE\\X.TXT"), err::kPathNotFound);
    EXPECT_EQ(dos().remove("D:\\DATA\\Y.TXT"), err::kNone);
    EXPECT_EQ(dos().remove_directory("D:\\DATA"), err::kNone);
    // Asking the storage itself shows that nothing is left, not even an entry the DOS calls would
    // not list.
    EXPECT_TRUE(drive('D').paths().empty());
}

// The current folder stays a folder: neither it nor one holding it can be
// renamed away or removed.
TEST_F(MemoryDrives, TheCurrentFolderCannotBeMovedAway) {
    drive('D').make_folders("DATA\\SUB");
    ASSERT_EQ(dos().change_directory("D:\\DATA\\SUB"), err::kNone);
    EXPECT_EQ(dos().rename("D:\\DATA", "D:\\OTHER"), err::kAccessDenied);
    EXPECT_EQ(dos().rename("D:\\DATA\\SUB", "D:\\DATA\\SUB2"), err::kAccessDenied);
    // SUB is empty, so the refusal can only come from its being the current folder.
    EXPECT_EQ(dos().remove_directory("D:\\DATA\\SUB"), err::kAccessDenied);
    char cwd[64];
    // Drives are numbered from 1 for A here, so 4 is D. The answer has neither drive letter nor
    // leading backslash.
    ASSERT_EQ(dos().current_directory(4, cwd), err::kNone);
    EXPECT_STREQ(cwd, "DATA\\SUB");
    EXPECT_EQ(dos().change_directory("\\DATA\\SUB"), err::kNone);
    ASSERT_EQ(dos().change_directory("D:\\"), err::kNone);
    // The same rename was refused above; it succeeds once the root is current.
    EXPECT_EQ(dos().rename("D:\\DATA", "D:\\OTHER"), err::kNone);
}

// The current folder is reported in 64 bytes: a deeper one is refused when
// entered (a cut one could never be entered again), and the folder before
// it stays current.
TEST_F(MemoryDrives, ACurrentFolderLongerThanItsReportIsRefusedWhereEntered) {
    // 5 folders of 8 bytes, one of 11 and one of 6 with their separators: 63 bytes.
    const std::string base = "FOLDER00\\FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\ABCDEFGH.IJ";
    drive('D').make_folders(base + "\\ABCDEF\\Z");
    drive('D').make_folders(base + "\\ABCDEFG");
    const std::string fits = base + "\\ABCDEF";
    ASSERT_EQ(fits.size(), 63U);
    ASSERT_EQ(dos().change_directory(("D:\\" + fits).c_str()), err::kNone);
    // The 64 bytes include the closing NUL, so 63 characters are the most that fit. These two
    // paths have 65 and 64 characters; the second is too long by just that NUL.
    for (const std::string& deeper : {fits + "\\Z", base + "\\ABCDEFG"}) {
        SCOPED_TRACE(deeper);
        EXPECT_EQ(dos().change_directory(("D:\\" + deeper).c_str()), err::kPathNotFound);
        char cwd[64];
        ASSERT_EQ(dos().current_directory(4, cwd), err::kNone);
        EXPECT_EQ(cwd, fits);
    }
    // Relative to a current folder that fits, too.
    EXPECT_EQ(dos().change_directory("D:Z"), err::kPathNotFound);
}

TEST_F(MemoryDrives, FindFirstListsWhatTheMaskAllows) {
    drive('D').put("DATA\\A.TXT", "a");
    drive('D').put("DATA\\B.DOC", "bb");
    drive('D').make_folders("DATA\\SUB");
    ASSERT_EQ(dos().set_attributes("D:\\DATA\\B.DOC", attr::kHidden), err::kNone);
    std::uint8_t a = 0;
    ASSERT_EQ(dos().get_attributes("D:\\DATA\\B.DOC", a), err::kNone);
    EXPECT_EQ(a, attr::kHidden);

    // Joins name and size of each match in the order the DOS gives them, up to the first answer
    // that is not kNone, so one string checks choice, order and sizes.
    const auto names = [&](const char* pattern, std::uint8_t mask) {
        std::string out;
        platform::FindData data;
        for (std::uint16_t e = dos().find_first(pattern, mask, data); e == err::kNone;
             e = dos().find_next(data)) {
            out += std::string(data.name) + ":" + std::to_string(data.size) + " ";
        }
        return out;
    };
    // The mask adds to the plain files and does not select by attribute: with 0 the hidden file
    // and the folder are left out, and with both bits set A.TXT is still listed.
    EXPECT_EQ(names("D:\\DATA\\*.*", 0), "A.TXT:1 ");
    EXPECT_EQ(names("D:\\DATA\\*.*", attr::kHidden | attr::kDirectory),
              ".:0 ..:0 A.TXT:1 B.DOC:2 SUB:0 ");
    EXPECT_EQ(names("D:\\DATA\\?.DOC", attr::kHidden), "B.DOC:2 ");
    platform::FindData data;
    EXPECT_EQ(dos().find_first("D:\\NONE\\*.*", 0, data), err::kPathNotFound);
}

TEST_F(MemoryDrives, ReadOnlyFilesRefuseChangesAndSeekAndLengthWork) {
    FileHandle h = 0;
    // The read-only attribute does not bind the handle that created the file, so it can still be
    // written, moved and cut. Only later opens for writing, creates and removals are refused.
    ASSERT_EQ(dos().create("D:\\R.BIN", attr::kReadOnly, 0, h), err::kNone);
    std::uint16_t done = 0;
    ASSERT_EQ(dos().write(h, "abcdef", 6, done), err::kNone);
    std::uint32_t at = 0;
    ASSERT_EQ(dos().seek(h, 2, platform::seek_origin::kStart, at), err::kNone);
    // Written at position 2, this turns abcdef into abXYef and leaves the position at 4. The next
    // seek, 10 back from there, would land before the start and is refused. Cutting to 3 bytes
    // then leaves abX.
    ASSERT_EQ(dos().write(h, "XY", 2, done), err::kNone);
    EXPECT_EQ(dos().seek(h, -10, platform::seek_origin::kCurrent, at), err::kInvalidFunction);
    ASSERT_EQ(dos().set_length(h, 3), err::kNone);
    ASSERT_EQ(dos().close(h), err::kNone);
    EXPECT_EQ(drive('D').get("R.BIN"), "abX");
    EXPECT_EQ(dos().open("D:\\R.BIN", platform::open_mode::kReadWrite, h), err::kAccessDenied);
    EXPECT_EQ(dos().create("D:\\R.BIN", 0, 0, h), err::kAccessDenied);
    EXPECT_EQ(dos().remove("D:\\R.BIN"), err::kAccessDenied);
    EXPECT_EQ(dos().set_attributes("D:\\R.BIN", 0), err::kNone);
    EXPECT_EQ(dos().remove("D:\\R.BIN"), err::kNone);
    // The refused open and create must not leave a handle behind.
    EXPECT_EQ(dos().open_file_count(), 0U);
}

TEST_F(MemoryDrives, AFullDriveTakesWhatFitsAndAMissingCardFails) {
    platform::DiskFree free{};
    ASSERT_EQ(dos().free_space(1, free), err::kNone);
    // 64 * 1024 bytes in clusters of 1,024 bytes give 64, all of them free at the start.
    EXPECT_EQ(free.total_clusters, 64);
    EXPECT_EQ(free.available_clusters, 64);
    const std::string big(70 * 1024, 'x');
    FileHandle h = 0;
    ASSERT_EQ(dos().create("A:\\BIG.BIN", 0, 0, h), err::kNone);
    std::uint32_t written = 0;
    for (std::size_t at = 0; at < big.size(); at += 8192) {
        std::uint16_t done = 0;
        ASSERT_EQ(dos().write(h, big.data() + at, 8192, done), err::kNone);
        written += done;
    }
    dos().close(h);
    // A full drive is no error for a write: it answers kNone and reports fewer bytes taken. Only
    // the sum of those numbers shows that the file stopped at 65,536 bytes.
    EXPECT_EQ(written, 64U * 1024U);
    ASSERT_EQ(dos().free_space(1, free), err::kNone);
    EXPECT_EQ(free.available_clusters, 0);

    drive('A').set_present(false);
    EXPECT_EQ(dos().open("A:\\BIG.BIN", 0, h), 19 + 2); // drive not ready
    drive('A').set_present(true);
    // The file is still there once the card is back, and removing it frees all 64 clusters again.
    EXPECT_EQ(dos().remove("A:\\BIG.BIN"), err::kNone);
    ASSERT_EQ(dos().free_space(1, free), err::kNone);
    EXPECT_EQ(free.available_clusters, 64);
}

TEST(MemoryHost, ItsOwnCapacityStopsAWriteShort) {
    terminal::Settings settings;
    // The 1,000 bytes given here limit the storage itself, apart from the drive sizes in the
    // settings.
    terminal::DosMachine dos(terminal::dos::memory_drives(1000), settings, nullptr, nullptr);
    FileHandle h = 0;
    ASSERT_EQ(dos.create("D:\\X.BIN", 0, 0, h), err::kNone);
    const std::string bytes(1500, 'z');
    std::uint16_t done = 0;
    ASSERT_EQ(dos.write(h, bytes.data(), 1500, done), err::kNone);
    // Of 1,500 bytes offered 1,000 are taken, again without an error, and the storage reports the
    // same number in use.
    EXPECT_EQ(done, 1000);
    dos.close(h);
    EXPECT_EQ(static_cast<terminal::dos::MemoryHost*>(dos.drive_host('D'))->bytes(), 1000U);
}

} // namespace
