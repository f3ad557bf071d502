// The DOS calls on a card that is a FAT12 or FAT16 image made by
// mkfs.fat: names, attributes, times, find first/next, free space, the
// card's states and injected faults, each judged afterwards by fsck.fat and
// mtools, which no one here wrote.

#include "dos/dos_machine.h"
#include "dos/fat_host.h"
#include "dos/host.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace err = platform::dos_error;
namespace attr = platform::attribute;
using platform::FileHandle;
using terminal::DosCall;

// A status of -1 means that the command could not be started or did not end by a normal exit.
struct Shell {
    int status = -1;
    std::string output;
};

// Runs the command through the shell and waits for its end, with its error output folded into the
// same string so that a failed expectation can print it.
Shell run(const std::string& command) {
    Shell r;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        // Appended by length, not as a C string, because mtools_read passes file contents through
        // here and these may hold zero bytes.
        r.output.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Makes the shell take the path as one word. The path itself must not contain a single quote.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// "乕" (E5 68), whose first byte marks a deleted entry and is stored as 05.
const std::string kE5Name = "\xE5\x68\x8E\x91.TXT";

// FAT12 and FAT16, by the size mkfs.fat is given in KB.
class FatDrive : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char& c : name) {
            // The name of a parameterized test holds a slash, as in
            // "AnImageServesOneRunAtATime/Fat12", which would otherwise make a subfolder of the
            // path below.
            c = c == '/' ? '_' : c;
        }
        // The process id keeps test runs going on at the same time out of each other's folders.
        m_dir =
            fs::temp_directory_path() / ("zvfathost-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_image = m_dir / "card.img";
        // -C makes the image file itself, with the size in blocks of 1024 bytes: 2048 gives 2 MiB.
        // No FAT type is passed, so mkfs.fat picks it from the size.
        const Shell made =
            run("mkfs.fat -C -n CARD " + quoted(m_image) + " " + std::to_string(GetParam()));
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_EQ(mtools("mmd", "::/DATA").status, 0);
        mount();
    }

    void TearDown() override {
        // The machine lets go of the image first, so that fsck.fat judges its final state.
        m_dos.reset();
        // There is no image to check when SetUp failed before mkfs.fat made one.
        if (fs::exists(m_image)) {
            const Shell checked = run("fsck.fat -n " + quoted(m_image));
            EXPECT_EQ(checked.status, 0) << checked.output;
        }
        // After a failure the folder stays behind with the image in it.
        if (!HasFailure()) {
            fs::remove_all(m_dir);
        }
    }

    // The card on the image, the main unit in memory.
    void mount() {
        // The old machine must go before the image is opened again, because an image still in use
        // is refused, as AnImageServesOneRunAtATime checks.
        m_dos.reset();
        std::string error;
        terminal::fat::Options options;
        options.clock = [](std::uint16_t& time, std::uint16_t& date) {
            // DOS packs the hour from bit 11, the minute from bit 5 and the seconds halved below
            // that: 9 * 2048 + 15 * 32 = 18912.
            time = (9 << 11) | (15 << 5);                 // 09:15:00
            // The year counts from 1980 and starts at bit 9, the month at bit 5: 46 * 512 + 12 *
            // 32 + 20 = 23956.
            date = ((2026 - 1980) << 9) | (12 << 5) | 20; // 2026-12-20
        };
        terminal::dos::Drives drives;
        drives['A'] = terminal::dos::open_fat_host(m_image, options, error);
        // A failed ASSERT returns from mount alone and not from the test that called it. m_dos is
        // then still null.
        ASSERT_TRUE(drives['A']) << error;
        drives['D'] = std::make_unique<terminal::dos::MemoryHost>();
        m_dos =
            std::make_unique<terminal::DosMachine>(std::move(drives), m_settings, nullptr, nullptr);
    }
    void unmount() { m_dos.reset(); }

    // MTOOLSRC keeps a configuration on the test machine from having a say, and -i makes "::" in
    // the arguments stand for the image.
    Shell mtools(const std::string& command, const std::string& args) const {
        return run("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " -i " + quoted(m_image) +
                   " " + args);
    }
    std::string mtools_read(const std::string& path) const {
        const Shell r = run("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mcopy -n -i " +
                            quoted(m_image) + " '::" + path + "' - 2>/dev/null");
        return r.status == 0 ? r.output : "<none>";
    }
    void mtools_put(const std::string& bytes, const std::string& path) const {
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // on the disk before mcopy reads them.
        std::ofstream(m_dir / "in", std::ios::binary | std::ios::trunc) << bytes;
        const Shell r = mtools("mcopy -o", quoted(m_dir / "in") + " '::" + path + "'");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The "bytes free" mdir reports.
    std::uint64_t mdir_free() const {
        const Shell r = mtools("mdir -a", "::/");
        const std::size_t at = r.output.find("bytes free");
        std::uint64_t n = 0;
        // Goes back to the start of the line with the total. If no newline comes before it, npos +
        // 1 wraps to 0, the start of the output.
        std::size_t start = r.output.rfind('\n', at);
        for (std::size_t i = start + 1; i < at; ++i) {
            // mdir groups the digits with spaces, so everything but digits is skipped: "1 234 567
            // bytes free" gives 1234567.
            if (r.output[i] >= '0' && r.output[i] <= '9') {
                n = n * 10 + static_cast<std::uint64_t>(r.output[i] - '0');
            }
        }
        return n;
    }
    // The name bytes and attributes of every live entry of the image.
    std::vector<std::pair<std::string, std::uint8_t>> raw_entries() const {
        std::ifstream in(m_image, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::vector<std::pair<std::string, std::uint8_t>> out;
        // Steps through the whole image in units of 32 bytes, the size of a folder entry, instead
        // of following the folders. File contents are scanned too and could pass the test below by
        // chance, so a caller should look for one particular name.
        for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
            const auto first = static_cast<unsigned char>(bytes[at]);
            const auto a = static_cast<std::uint8_t>(bytes[at + 11]);
            // Skips unused (0) and deleted (E5) entries, pieces of long names (attribute 0F) and
            // whatever has either of the top two attribute bits set. Names with a blank extension
            // are skipped as well, which leaves out the folder DATA.
            if (first != 0 && first != 0xE5 && a != 0x0F && (a & 0xC0) == 0 &&
                bytes.compare(at + 8, 3, "   ") != 0 && bytes[at + 12] == 0) {
                out.emplace_back(bytes.substr(at, 11), a);
            }
        }
        return out;
    }

    // Creates, writes with a single call and closes, so the bytes may number at most 65535. The
    // result is 0 only if all three steps worked and the full count was taken.
    std::uint16_t put(const std::string& path, const std::string& bytes, std::uint16_t mode = 0) {
        FileHandle h = 0;
        if (const std::uint16_t e = dos().create(path.c_str(), 0, mode, h); e != err::kNone) {
            return e;
        }
        std::uint16_t done = 0;
        const std::uint16_t e =
            dos().write(h, bytes.data(), static_cast<std::uint16_t>(bytes.size()), done);
        // Closed even when the write failed, so that no handle stays open. The write's error then
        // goes before the close's, and a short count with no error gives 29.
        const std::uint16_t c = dos().close(h);
        return e != err::kNone ? e : c != err::kNone ? c : done == bytes.size() ? 0 : 29;
    }
    std::string get(const std::string& path, std::uint16_t mode = 0) {
        FileHandle h = 0;
        if (dos().open(path.c_str(), mode, h) != err::kNone) {
            return "<none>";
        }
        std::string out;
        char buffer[700];
        std::uint16_t got = 0;
        while (dos().read(h, buffer, sizeof(buffer), got) == err::kNone && got > 0) {
            out.append(buffer, got);
        }
        dos().close(h);
        return out;
    }
    std::vector<std::string> find(const std::string& pattern, std::uint8_t mask) {
        std::vector<std::string> names;
        platform::FindData data;
        // The same FindData goes from call to call and carries the search. Any error ends the
        // loop, so a pattern that matches nothing gives an empty list.
        for (std::uint16_t e = dos().find_first(pattern.c_str(), mask, data); e == err::kNone;
             e = dos().find_next(data)) {
            names.emplace_back(data.name);
        }
        return names;
    }
    // Not to be called between unmount and mount, when m_dos is null.
    terminal::DosMachine& dos() { return *m_dos; }

    fs::path m_dir;
    fs::path m_image;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

TEST_P(FatDrive, FilesFoldersAndAttributesReachTheImageAsMtoolsReadsThem) {
    ASSERT_EQ(dos().make_directory("A:\\DATA\\WORK"), err::kNone);
    // The lower-case spelling must find the folder just made: a taken name is access denied, while
    // a missing parent is path not found.
    EXPECT_EQ(dos().make_directory("a:\\data\\work"), err::kAccessDenied);
    EXPECT_EQ(dos().make_directory("A:\\NO\\SUB"), err::kPathNotFound);
    // Text mode stores each "\n" as "\r\n", so 8 bytes become 10 on the card. put returns 0 only
    // if the count reported is the caller's 8, not the 10 stored.
    ASSERT_EQ(put("a:\\data\\work\\readme.txt", "one\ntwo\n", platform::open_mode::kText), 0);
    EXPECT_EQ(mtools_read("/DATA/WORK/README.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(get("A:\\DATA\\WORK\\README.TXT", platform::open_mode::kText), "one\ntwo\n");

    // Renames within a folder and into another; a taken name is refused.
    ASSERT_EQ(put("A:\\DATA\\WORK\\Y.TXT", "y"), 0);
    EXPECT_EQ(dos().rename("A:\\DATA\\WORK\\README.TXT", "A:\\DATA\\WORK\\Y.TXT"),
              err::kAccessDenied);
    EXPECT_EQ(dos().rename("A:\\DATA\\WORK\\README.TXT", "A:\\DATA\\R.TXT"), err::kNone);
    EXPECT_EQ(mtools_read("/DATA/R.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(mtools_read("/DATA/WORK/README.TXT"), "<none>");
    EXPECT_EQ(dos().remove_directory("A:\\DATA\\WORK"), err::kAccessDenied); // holds Y.TXT

    // Read-only, hidden and system bits, as mattrib sees them.
    ASSERT_EQ(dos().set_attributes("A:\\DATA\\R.TXT", attr::kReadOnly | attr::kHidden), 0);
    const Shell bits = mtools("mattrib", "::/DATA/R.TXT");
    // mattrib prints a letter for each bit set, with hidden next to read-only, so "HR" appears
    // only if both are on.
    EXPECT_NE(bits.output.find("HR"), std::string::npos) << bits.output;
    FileHandle h = 0;
    EXPECT_EQ(dos().open("A:\\DATA\\R.TXT", platform::open_mode::kWrite, h), err::kAccessDenied);
    EXPECT_EQ(dos().remove("A:\\DATA\\R.TXT"), err::kAccessDenied);
    std::uint8_t got = 0;
    ASSERT_EQ(dos().get_attributes("A:\\DATA\\R.TXT", got), 0);
    EXPECT_EQ(got, attr::kReadOnly | attr::kHidden); // the bits given, archive cleared
    // The read-only bit has to go first, since it made the remove above fail.
    ASSERT_EQ(dos().set_attributes("A:\\DATA\\R.TXT", 0), 0);
    EXPECT_EQ(dos().remove("A:\\DATA\\R.TXT"), err::kNone);
    // A missing file in a folder that exists and a missing folder give different errors.
    EXPECT_EQ(dos().remove("A:\\DATA\\R.TXT"), err::kFileNotFound);
    EXPECT_EQ(dos().remove("A:\\NONE\\R.TXT"), err::kPathNotFound);

    // A time set on a handle is the one the entry keeps.
    ASSERT_EQ(dos().open("A:\\DATA\\WORK\\Y.TXT", platform::open_mode::kReadWrite, h), 0);
    const auto time = static_cast<std::uint16_t>((23 << 11) | (58 << 5));
    const auto date = static_cast<std::uint16_t>(((1999 - 1980) << 9) | (12 << 5) | 31);
    // The time is set before the length changes, so the listing also shows that neither set_length
    // nor close puts the clock's time, 2026-12-20 09:15, in its place.
    ASSERT_EQ(dos().set_file_time(h, time, date), 0);
    ASSERT_EQ(dos().set_length(h, 5000), 0);
    ASSERT_EQ(dos().close(h), 0);
    const Shell listing = mtools("mdir", "::/DATA/WORK");
    EXPECT_NE(listing.output.find("5000 1999-12-31  23:58"), std::string::npos) << listing.output;
    // The file held 1 byte, so growing it to 5000 adds 4999, which must read as zeros.
    EXPECT_EQ(mtools_read("/DATA/WORK/Y.TXT"), "y" + std::string(4999, '\0'));

    // The folder refused to go while it held Y.TXT, so the file is removed first.
    EXPECT_EQ(dos().remove("A:\\DATA\\WORK\\Y.TXT"), err::kNone);
    EXPECT_EQ(dos().remove_directory("A:\\DATA\\WORK"), err::kNone);
    EXPECT_EQ(mtools("mdir", "::/DATA/WORK").status, 1);
}

TEST_P(FatDrive, FindListsTheFolderInItsOwnOrderWithTheStoredShiftJisNames) {
    mtools_put("from mtools", "/DATA/A long name.txt");
    // mtools changed the image while the card was mounted. Mounting again makes sure that nothing
    // read earlier is used from here on.
    unmount();
    mount();
    ASSERT_EQ(put("A:\\DATA\\ZED.TXT", "z"), 0);
    ASSERT_EQ(put("A:\\DATA\\" + kE5Name, "e5"), 0);
    ASSERT_EQ(put("A:\\DATA\\MID.TXT", "m"), 0);
    ASSERT_EQ(dos().set_attributes("A:\\DATA\\MID.TXT", attr::kHidden), 0);
    ASSERT_EQ(dos().make_directory("A:\\DATA\\SUB"), 0);

    // mtools's alias for the long name first, then ours as made.
    EXPECT_EQ(find("A:\\DATA\\*.*", 0),
              (std::vector<std::string>{"ALONGN~1.TXT", "ZED.TXT", kE5Name}));
    // The mask adds to the plain files and does not select: ZED.TXT stays in the list while hidden
    // files and folders join it. "." and ".." are the first two entries of a subfolder.
    EXPECT_EQ(find("A:\\DATA\\*.*", attr::kHidden | attr::kDirectory),
              (std::vector<std::string>{".", "..", "ALONGN~1.TXT", "ZED.TXT", kE5Name, "MID.TXT",
                                        "SUB"}));
    EXPECT_EQ(find("A:\\DATA\\?ED.*", 0), (std::vector<std::string>{"ZED.TXT"}));
    EXPECT_EQ(find("A:\\*.*", attr::kVolume), std::vector<std::string>{}) << "no label listed";
    EXPECT_EQ(get("A:\\DATA\\" + kE5Name), "e5");
    EXPECT_EQ(get("A:\\DATA\\ALONGN~1.TXT"), "from mtools");

    // On the disk the first byte is the 0x05 escape, the rest as written.
    bool stored = false;
    for (const auto& [name, bits] : raw_entries()) {
        // An entry holds the name without its dot, padded with spaces to 8 and 3 bytes: 4 name
        // bytes, 4 spaces and "TXT" make 11. The image is scanned while still mounted, so the
        // entry must have been written to it by now.
        stored = stored || name == std::string("\x05\x68\x8E\x91    TXT", 11);
    }
    EXPECT_TRUE(stored);
    // The long name other systems left stays with its file.
    const Shell listing = mtools("mdir", "::/DATA");
    EXPECT_NE(listing.output.find("A long name.txt"), std::string::npos) << listing.output;
}

TEST_P(FatDrive, FreeSpaceIsTheVolumesAndAFullCardTakesWhatFits) {
    platform::DiskFree free{};
    // Drives count from 1 here, so 1 is A:, the card.
    ASSERT_EQ(dos().free_space(1, free), 0);
    const std::uint64_t cluster = std::uint64_t{free.bytes_per_sector} * free.sectors_per_cluster;
    EXPECT_EQ(free.bytes_per_sector, 512);
    EXPECT_EQ(free.available_clusters * cluster, mdir_free());
    EXPECT_LE(free.total_clusters * cluster, GetParam() * 1024ULL);
    // The reserved sectors, the FATs and the root folder take their part of the image, so the
    // clusters hold less than all of it but more than nine tenths. For 2048 KB that is between
    // 1887436 and 2097152 bytes.
    EXPECT_GT(free.total_clusters * cluster, GetParam() * 1024ULL * 9 / 10);

    // Fill it: the last write stops short and nothing is lost to fsck.
    FileHandle h = 0;
    ASSERT_EQ(dos().create("A:\\DATA\\BIG.DAT", 0, platform::open_mode::kWrite, h), 0);
    const std::string chunk(60000, 'x');
    std::uint64_t written = 0;
    std::uint16_t done = 0;
    do {
        // A full card is no error: the write returns 0 and reports in done how much it took. The
        // loop ends at the first count below 60000, which may be 0.
        ASSERT_EQ(dos().write(h, chunk.data(), static_cast<std::uint16_t>(chunk.size()), done), 0);
        written += done;
    } while (done == chunk.size());
    ASSERT_EQ(dos().close(h), 0);
    ASSERT_EQ(dos().free_space(1, free), 0);
    EXPECT_EQ(free.available_clusters, 0);
    EXPECT_EQ(mdir_free(), 0U);
    // A new folder needs a cluster of its own, and none is left.
    EXPECT_EQ(dos().make_directory("A:\\DATA\\MORE"), err::kAccessDenied);
    unmount();
    // Filling the card must neither lengthen nor shorten the image file.
    EXPECT_EQ(fs::file_size(m_image), GetParam() * 1024ULL);
    const Shell listing = mtools("mdir", "::/DATA");
    EXPECT_NE(listing.output.find(std::to_string(written)), std::string::npos) << listing.output;
    mount();
    // Removing the file after a fresh mount must give its clusters back, and mdir has to count the
    // same number free.
    EXPECT_EQ(dos().remove("A:\\DATA\\BIG.DAT"), 0);
    ASSERT_EQ(dos().free_space(1, free), 0);
    EXPECT_EQ(free.available_clusters * cluster, mdir_free());
}

TEST_P(FatDrive, TheCardsStatesStillApply) {
    ASSERT_EQ(put("A:\\DATA\\KEEP.TXT", "kept"), 0);
    struct Row {
        terminal::CardState state;
        std::uint16_t read;   // what opening a file answers
        std::uint16_t create; // what creating one answers
    };
    const Row rows[] = {
        {terminal::CardState::Absent, err::kNotReady, err::kNotReady},
        {terminal::CardState::WriteProtected, err::kNone, err::kWriteProtected},
        {terminal::CardState::LowBattery, err::kNone, err::kNone}, // a warning only
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        dos().set_card_state(row.state);
        FileHandle h = 0;
        const std::uint16_t opened = dos().open("A:\\DATA\\KEEP.TXT", 0, h);
        EXPECT_EQ(opened, row.read);
        if (opened == err::kNone) {
            // Closed only if the open worked, since h names no open file otherwise.
            dos().close(h);
        }
        const std::uint16_t created =
            dos().create("A:\\DATA\\NEW.TXT", 0, platform::open_mode::kWrite, h);
        EXPECT_EQ(created, row.create);
        if (created == err::kNone) {
            EXPECT_EQ(dos().close(h), 0);
            // Removed at once, so that the check after the loop shows that no row, refused or not,
            // left NEW.TXT behind.
            EXPECT_EQ(dos().remove("A:\\DATA\\NEW.TXT"), 0);
        }
    }
    dos().set_card_state(terminal::CardState::Ok);
    EXPECT_EQ(get("A:\\DATA\\NEW.TXT"), "<none>");
    EXPECT_EQ(mtools_read("/DATA/KEEP.TXT"), "kept");
}

// A job's worth of calls, stopped by a fault at each call in turn: what was
// whole before stays whole, and fsck.fat finds the volume clean.
TEST_P(FatDrive, AFaultAtAnyCallLeavesTheVolumeSound) {
    mtools_put("written before by mtools", "/DATA/OLD.TXT");
    // Counts failed steps instead of asserting, because a fault is expected in any of them. A
    // result of 0 means that the fault was not reached.
    const auto job = [this]() -> int {
        int failed = 0;
        FileHandle h = 0;
        const std::string text(3000, 'j');
        std::uint16_t done = 0;
        failed += dos().make_directory("A:\\DATA\\JOB") != 0;
        // One fault can count several times: without the folder JOB this create fails too, and so
        // does the rename.
        if (dos().create("A:\\DATA\\JOB\\NEW.TXT", 0, platform::open_mode::kWrite, h) == 0) {
            for (int i = 0; i < 3; ++i) {
                failed += dos().write(h, text.data(), 3000, done) != 0;
            }
            // Three whole writes make 9000 bytes, which this cuts to 5000. If only one of them got
            // through, it lengthens 3000 bytes with 2000 zeros instead.
            failed += dos().set_length(h, 5000) != 0;
            // A failed close leaves the handle open, so it is tried until it works.
            while (dos().close(h) != 0) {
                ++failed;
            }
        } else {
            ++failed;
        }
        failed += dos().rename("A:\\DATA\\JOB\\NEW.TXT", "A:\\DATA\\MOVED.TXT") != 0;
        failed += dos().remove("A:\\DATA\\OLD.TXT") != 0;
        return failed;
    };
    // With no fault the job makes 9 calls, so 12 reaches past its end and the break below can stop
    // the loop early.
    for (std::uint32_t nth = 1; nth <= 12; ++nth) {
        SCOPED_TRACE(nth);
        mount();
        // Set after mount, because mount builds a new machine and a fault set on the old one would
        // be gone.
        dos().card_power_failure(DosCall::Any, nth);
        const int failed = job();
        unmount();
        const Shell checked = run("fsck.fat -n " + quoted(m_image));
        EXPECT_EQ(checked.status, 0) << checked.output;
        const std::string old = mtools_read("/DATA/OLD.TXT");
        // Removing OLD.TXT is the job's last step, so the file is either whole or gone and never
        // partly there.
        EXPECT_TRUE(old == "written before by mtools" || old == "<none>") << old;
        // What a stopped job made holds only what it wrote (and the zeros
        // a longer length adds).
        const std::string moved = mtools_read("/DATA/MOVED.TXT");
        // The length 2 is needed to get the zero byte into the set, since a plain C string would
        // end before it.
        EXPECT_TRUE(moved == "<none>" ||
                    moved.find_first_not_of(std::string("j\0", 2)) == std::string::npos)
            << moved.size();
        if (failed == 0) {
            break; // the fault came after the last call
        }
        // Back to the start for the next call.
        mtools("mdeltree", "::/DATA");
        mtools("mmd", "::/DATA");
        mtools_put("written before by mtools", "/DATA/OLD.TXT");
    }
    // The image must still open as a card after the last round.
    mount();
}

TEST_P(FatDrive, AnImageServesOneRunAtATime) {
    std::string error;
    // The fixture's own machine holds the image at this point, so a second open gives nothing and
    // puts the reason in error.
    EXPECT_FALSE(terminal::dos::open_fat_host(m_image, {}, error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    unmount();
    // The host opened here is a temporary that ends with the statement, which leaves the image
    // free for the mount below.
    EXPECT_TRUE(terminal::dos::open_fat_host(m_image, {}, error)) << error;
    mount();
}

INSTANTIATE_TEST_SUITE_P(Fat12AndFat16, FatDrive, ::testing::Values(2048U, 16384U),
                         [](const ::testing::TestParamInfo<std::uint32_t>& p) {
                             // These are only the test names. 8192 lies between the two sizes
                             // used: 2048 is named Fat12 and 16384 Fat16.
                             return p.param > 8192 ? "Fat16" : "Fat12";
                         });

} // namespace
