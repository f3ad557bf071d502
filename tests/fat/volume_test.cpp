// Scenarios on volumes mkfs.fat made, FAT12 and FAT16 alike; after each,
// fsck.fat finds nothing to mend and mtools reads back what we wrote.

#include "fat/volume.h"
#include "image_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

// Each test gets a fresh image of GetParam() KB in its own folder, and fsck.fat judges that image
// once the test body has returned. Most scenarios open the volume in an inner block, so it is
// closed before mtools, fsck.fat or read_bytes looks at the file.
class FatVolume : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override { m_image = make_image(m_dir.path(), GetParam()); }
    // Runs after the test body has returned and its local volumes are destroyed, but before m_dir
    // removes the folder, so the image is closed and still there to check.
    void TearDown() override {
        if (m_check_clean) {
            EXPECT_EQ(fsck_complaints(m_image), "");
        }
    }
    // Declared before m_image and built before SetUp, which needs its path. Its destructor deletes
    // the image with the folder.
    TempDir m_dir;
    fs::path m_image;
    // Cleared by a test that spoils the image on purpose and does its own fsck.fat checks.
    bool m_check_clean = true;
};

TEST_P(FatVolume, FilesWrittenInPiecesReadBackThroughMtools) {
    const std::string big = pattern(70000, 1); // many clusters on either type
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        EXPECT_EQ(put_file(*v, path({"EMPTY.TXT"}), ""), Error::None);
        EXPECT_EQ(put_file(*v, path({"SMALL.TXT"}), "hello card\r\n"), Error::None);
        fat::FileId id = 0;
        ASSERT_EQ(v->create_file(path({"BIG.DAT"}), 0, id), Error::None);
        // 777 is no divisor or multiple of a 512-byte sector, so pieces straddle sector and
        // cluster borders. 70000 = 90 * 777 + 70, which makes 91 writes, the last of 70 bytes.
        for (std::size_t at = 0; at < big.size(); at += 777) {
            std::size_t done = 0;
            const std::size_t n = std::min<std::size_t>(777, big.size() - at);
            ASSERT_EQ(v->write(id, big.data() + at, n, done), Error::None);
            ASSERT_EQ(done, n);
        }
        ASSERT_EQ(v->close(id), Error::None);
        // The lower-case name must find the entry made as BIG.DAT, and get_file reads in steps of
        // 3000 bytes, which do not line up with the 777-byte writes.
        EXPECT_EQ(get_file(*v, path({"big.dat"})), big);
    }
    EXPECT_EQ(mtools_read(m_image, "BIG.DAT"), big);
    EXPECT_EQ(mtools_read(m_image, "SMALL.TXT"), "hello card\r\n");
    EXPECT_EQ(mtools_read(m_image, "EMPTY.TXT"), "");
    const Shell listing = mtools("mdir", m_image, "-b ::");
    // The whole output is compared, so this also pins the order of the entries to the order of
    // creation and rules out stray ones.
    EXPECT_EQ(listing.output, "::/EMPTY.TXT\n::/SMALL.TXT\n::/BIG.DAT\n");
}

TEST_P(FatVolume, SeekOverwriteAndLengthChangesKeepTheFileExact) {
    // A model of the file: every change made through the volume is repeated on this string, and
    // the two are compared at the end.
    std::string expect = pattern(9000, 2);
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        ASSERT_EQ(put_file(*v, path({"F.BIN"}), expect), Error::None);
        fat::FileId id = 0;
        ASSERT_EQ(v->open_file(path({"F.BIN"}), true, id), Error::None);
        std::size_t done = 0;
        // Overwrite inside, write past the end (the gap reads as zeros), grow, shrink.
        ASSERT_EQ(v->seek(id, 100), Error::None);
        // Replaces bytes 100 to 102 only; the length stays 9000.
        ASSERT_EQ(v->write(id, "XYZ", 3, done), Error::None);
        expect.replace(100, 3, "XYZ");
        ASSERT_EQ(v->seek(id, 12000), Error::None);
        // The file ended at 9000, so bytes 9000 to 11999 become the gap and the new length is
        // 12003. The model pads to 12000 with zeros before it appends END.
        ASSERT_EQ(v->write(id, "END", 3, done), Error::None);
        expect.resize(12000, '\0');
        expect += "END";
        ASSERT_EQ(v->set_length(id, 20000), Error::None);
        expect.resize(20000, '\0');
        // Cuts away the zeros, END and the tail of the first pattern: 5000 is below the original
        // 9000, so what is left is pattern bytes with XYZ at 100.
        ASSERT_EQ(v->set_length(id, 5000), Error::None);
        expect.resize(5000);
        std::uint32_t position = 0;
        std::uint32_t size = 0;
        ASSERT_EQ(v->tell(id, position, size), Error::None);
        EXPECT_EQ(size, 5000U);
        ASSERT_EQ(v->close(id), Error::None);
        EXPECT_EQ(get_file(*v, path({"F.BIN"})), expect);
        ASSERT_EQ(v->open_file(path({"F.BIN"}), true, id), Error::None);
        ASSERT_EQ(v->set_length(id, 0), Error::None);
        ASSERT_EQ(v->close(id), Error::None);
        fat::Entry e;
        ASSERT_EQ(v->stat(path({"F.BIN"}), e), Error::None);
        EXPECT_EQ(e.size, 0U);
        EXPECT_EQ(e.cluster, 0U); // an empty file owns no cluster
        // F.BIN is the only file, so every cluster must be free again. One lost in the earlier
        // growing and shrinking would show here as a lower count.
        EXPECT_EQ(v->space().free_clusters, v->space().total_clusters);
        ASSERT_EQ(put_file(*v, path({"G.BIN"}), expect), Error::None);
    }
    EXPECT_EQ(mtools_read(m_image, "G.BIN"), expect);
}

TEST_P(FatVolume, FoldersRenamesAndDeletes) {
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->make_directory(path({"DATA"})), Error::None);
        ASSERT_EQ(v->make_directory(path({"DATA", "MAIL"})), Error::None);
        // Names match without regard to case, so this is the DATA made above.
        EXPECT_EQ(v->make_directory(path({"data"})), Error::Exists);
        // A missing parent folder is told apart from a missing last name, which gives NotFound
        // further down.
        EXPECT_EQ(v->make_directory(path({"NONE", "X"})), Error::PathNotFound);
        // Enough entries that the sub-folder grows past its first cluster.
        for (int i = 0; i < 150; ++i) {
            // At 32 bytes an entry, 150 files with . and .. take 152 * 32 = 4864 bytes. The
            // temporary string behind c_str() lives until the full expression ends, and path() has
            // copied it by then.
            ASSERT_EQ(put_file(*v,
                               path({"DATA", "MAIL", ("M" + std::to_string(i) + ".TXT").c_str()}),
                               "mail " + std::to_string(i)),
                      Error::None);
        }
        ASSERT_EQ(put_file(*v, path({"DATA", "A.TXT"}), pattern(5000, 3)), Error::None);
        ASSERT_EQ(v->rename(path({"DATA", "A.TXT"}), path({"DATA", "B.TXT"})), Error::None);
        // A file, unlike a folder, may change its parent. Its content is checked through mtools at
        // the end, after the folder around it was renamed too.
        ASSERT_EQ(v->rename(path({"DATA", "B.TXT"}), path({"DATA", "MAIL", "C.TXT"})), Error::None);
        EXPECT_EQ(v->rename(path({"DATA", "MAIL", "M1.TXT"}), path({"DATA", "MAIL", "m2.txt"})),
                  Error::Exists);
        EXPECT_EQ(v->rename(path({"DATA", "MAIL"}), path({"POST"})),
                  Error::Denied); // no folder moves
        // A new name under the same parent is allowed: the folder's .. entry refers to that parent
        // and stays right.
        ASSERT_EQ(v->rename(path({"DATA", "MAIL"}), path({"DATA", "POST"})), Error::None);
        EXPECT_EQ(v->remove_directory(path({"DATA", "POST"})), Error::NotEmpty);
        // Removes the even numbers only. M1 to M149 odd and C.TXT stay, which the mtools checks
        // below rely on.
        for (int i = 0; i < 150; i += 2) {
            ASSERT_EQ(v->remove(path({"DATA", "POST", ("M" + std::to_string(i) + ".TXT").c_str()})),
                      Error::None);
        }
        EXPECT_EQ(v->remove(path({"DATA", "POST", "M0.TXT"})), Error::NotFound);
        // remove is for files; a folder goes through remove_directory, and only when empty.
        EXPECT_EQ(v->remove(path({"DATA"})), Error::Denied);
        ASSERT_EQ(v->make_directory(path({"DATA", "EMPTY"})), Error::None);
        ASSERT_EQ(v->remove_directory(path({"DATA", "EMPTY"})), Error::None);
        std::vector<fat::Entry> list;
        ASSERT_EQ(v->list(path({"DATA"}), list), Error::None);
        std::vector<std::string> names;
        for (const fat::Entry& e : list) {
            names.push_back(e.name);
        }
        // A sub-folder's listing includes . and .., so callers that walk the tree must skip them.
        // EMPTY, made and removed again, leaves no trace.
        EXPECT_EQ(names, (std::vector<std::string>{".", "..", "POST"}));
    }
    EXPECT_EQ(mtools_read(m_image, "DATA/POST/C.TXT"), pattern(5000, 3));
    EXPECT_EQ(mtools_read(m_image, "DATA/POST/M149.TXT"), "mail 149");
    const Shell listing = mtools("mdir", m_image, "-b ::DATA/POST");
    // The search cannot hit M10.TXT or M100.TXT by mistake, since the M must stand directly before
    // the 0.
    EXPECT_EQ(listing.output.find("M0.TXT"), std::string::npos);
    EXPECT_NE(listing.output.find("M1.TXT"), std::string::npos);
}

TEST_P(FatVolume, AttributesAndTimesAreStoredAsDosKeepsThem) {
    {
        fat::Options options;
        // open_volume puts in its own 2024 clock only when none is set, so this one stays. DOS
        // time counts seconds in twos, hence 29 for 58.
        options.clock = [](std::uint16_t& time, std::uint16_t& date) {
            time = (23 << 11) | (59 << 5) | 29;           // 23:59:58
            date = ((2031 - 1980) << 9) | (12 << 5) | 31; // 2031-12-31
        };
        auto v = open_volume(m_image, options);
        ASSERT_TRUE(v);
        ASSERT_EQ(put_file(*v, path({"H.SYS"}), "x", fat::attr::kHidden | fat::attr::kSystem),
                  Error::None);
        ASSERT_EQ(put_file(*v, path({"R.TXT"}), "ro"), Error::None);
        ASSERT_EQ(v->set_attributes(path({"R.TXT"}), fat::attr::kReadOnly), Error::None);
        // The directory bit says what an entry is, so it cannot be set as an attribute.
        EXPECT_EQ(v->set_attributes(path({"R.TXT"}), fat::attr::kDirectory), Error::Denied);
        fat::FileId id = 0;
        // Denied comes from the file's own attribute; ReadOnly is the answer when the whole volume
        // refuses writes.
        EXPECT_EQ(v->open_file(path({"R.TXT"}), true, id), Error::Denied);
        EXPECT_EQ(v->remove(path({"R.TXT"})), Error::Denied);
        ASSERT_EQ(v->create_file(path({"T.TXT"}), 0, id), Error::None);
        std::size_t done = 0;
        ASSERT_EQ(v->write(id, "t", 1, done), Error::None);
        // Set after the write and before the close, so the close must not stamp the clock's time
        // over it. The listing below has to show 1999, not 2031.
        ASSERT_EQ(v->set_file_time(id, (8 << 11) | (15 << 5), ((1999 - 1980) << 9) | (3 << 5) | 4),
                  Error::None);
        ASSERT_EQ(v->close(id), Error::None);
        fat::Entry e;
        ASSERT_EQ(v->stat(path({"H.SYS"}), e), Error::None);
        // The archive bit was not asked for; creating a file adds it.
        EXPECT_EQ(e.attributes, fat::attr::kHidden | fat::attr::kSystem | fat::attr::kArchive);
        EXPECT_EQ(e.date, ((2031 - 1980) << 9) | (12 << 5) | 31);
    }
    // mdir (no -a: hidden files are left out) and mattrib are the judges.
    const Shell attrib = mtools("mattrib", m_image, "::H.SYS ::R.TXT");
    // Set attributes replace all four bits, the archive bit included, as DOS does.
    EXPECT_NE(attrib.output.find("  A  SH      ::/H.SYS\n"), std::string::npos) << attrib.output;
    EXPECT_NE(attrib.output.find("       R     ::/R.TXT\n"), std::string::npos) << attrib.output;
    const Shell listing = mtools("mdir", m_image, "::");
    EXPECT_NE(listing.output.find("2031-12-31  23:59"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("1999-03-04   8:15"), std::string::npos) << listing.output;
    // Names are padded to columns in this listing, so the pattern is H, blanks, then SYS. The
    // hidden file must be absent.
    EXPECT_EQ(listing.output.find("H        SYS"), std::string::npos) << listing.output;
}

TEST_P(FatVolume, AFullVolumeTakesWhatFitsAndCountsAsFsckDoes) {
    // The lambda closes its volume on return. The image can be held only once, so the later
    // open_volume depends on that.
    const fat::Space empty = [&] {
        auto v = open_volume(m_image);
        return v->space();
    }();
    // fsck.fat counts the same clusters: "0/1014 clusters".
    const Shell verbose = run("fsck.fat -n " + quoted(m_image));
    EXPECT_NE(verbose.output.find("0/" + std::to_string(empty.total_clusters) + " clusters"),
              std::string::npos)
        << verbose.output;
    // The cluster count above is checked for both types; only the filling is left to the smaller
    // image.
    if (GetParam() > 8192) {
        return; // filling 16 MB proves nothing more than filling 2 MB
    }
    std::size_t written = 0;
    {
        auto v = open_volume(m_image);
        ASSERT_TRUE(v);
        fat::FileId id = 0;
        ASSERT_EQ(v->create_file(path({"FILL.BIN"}), 0, id), Error::None);
        const std::string chunk = pattern(60000, 4);
        for (;;) {
            std::size_t done = 0;
            const Error e = v->write(id, chunk.data(), chunk.size(), done);
            // Added before the error is looked at, because the write that hits the end still
            // reports the part that fitted. With 1014 clusters of 2048 bytes, 2076672 bytes fit:
            // 34 whole chunks and 36672 bytes of the 35th.
            written += done;
            if (e != Error::None) {
                EXPECT_EQ(e, Error::Full);
                break;
            }
        }
        ASSERT_EQ(v->close(id), Error::None);
        // Equality means that no cluster was left unused and none counted twice. The product is
        // taken in 64 bits.
        EXPECT_EQ(written, std::uint64_t{empty.total_clusters} * empty.cluster_bytes);
        EXPECT_EQ(v->space().free_clusters, 0U);
        // A new folder needs a cluster for its . and .. entries, and none is left.
        EXPECT_EQ(v->make_directory(path({"MORE"})), Error::Full);
        EXPECT_EQ(put_file(*v, path({"ZERO.TXT"}), ""), Error::None); // an entry needs no cluster
    }
    EXPECT_EQ(mtools_read(m_image, "FILL.BIN").size(), written);
}

TEST_P(FatVolume, NamesAreMatchedCaseBlindForSingleByteLettersOnly) {
    auto v = open_volume(m_image);
    ASSERT_TRUE(v);
    ASSERT_EQ(put_file(*v, path({"readme.txt"}), "1"), Error::None);
    fat::Entry e;
    ASSERT_EQ(v->stat(path({"README.TXT"}), e), Error::None);
    EXPECT_EQ(e.name, "README.TXT"); // stored in capitals, as DOS creates names
    // 0x83 0x61 and 0x83 0x41 are two katakana, not one letter in two cases.
    ASSERT_EQ(put_file(*v, path({"\x83\x61.TXT"}), "small"), Error::None);
    ASSERT_EQ(put_file(*v, path({"\x83\x41.TXT"}), "big"), Error::None);
    // The extension is matched case-blind while the byte 0x61 after 0x83 is left alone. Were it
    // raised to 0x41, both names would be one and this would read "big".
    EXPECT_EQ(get_file(*v, path({"\x83\x61.txt"})), "small");
    EXPECT_EQ(get_file(*v, path({"\x83\x41.TXT"})), "big");
    // Among these are a base over 8 characters, an extension over 3, a blank, a second dot, a
    // wildcard, and 0x83 alone, a first byte with no second.
    for (const char* bad :
         {"", ".", "..", "TOOLONGNAME.TXT", "A.TOOL", "A B.TXT", "A.B.C", "X*.TXT", "\x83"}) {
        SCOPED_TRACE(bad);
        fat::FileId id = 0;
        EXPECT_EQ(v->create_file(path({bad}), 0, id), Error::BadName);
    }
}

TEST_P(FatVolume, TheImageIsHeldByOneRunAtATime) {
    auto first = open_volume(m_image);
    ASSERT_TRUE(first);
    std::string error;
    // Calls Volume::open directly, as open_volume would itself record a failure on null.
    EXPECT_EQ(fat::Volume::open(m_image, {}, error), nullptr);
    EXPECT_NE(error.find("in use by another run"), std::string::npos) << error;
    // Destroying the volume gives up its hold on the image, so the next open succeeds.
    first.reset();
    EXPECT_NE(fat::Volume::open(m_image, {}, error), nullptr) << error;
}

TEST_P(FatVolume, AReadOnlyVolumeReadsAndChangesNothing) {
    {
        auto v = open_volume(m_image);
        ASSERT_EQ(put_file(*v, path({"KEEP.TXT"}), "kept"), Error::None);
    }
    // Taken after the writing volume is closed, so it holds the finished image.
    const std::vector<std::uint8_t> before = read_bytes(m_image);
    {
        fat::Options options;
        options.read_only = true;
        auto v = open_volume(m_image, options);
        ASSERT_TRUE(v);
        EXPECT_EQ(get_file(*v, path({"KEEP.TXT"})), "kept");
        fat::FileId id = 0;
        EXPECT_EQ(v->create_file(path({"NEW.TXT"}), 0, id), Error::ReadOnly);
        // Refused at the open already, not at the first write; opening the same file for reading
        // works.
        EXPECT_EQ(v->open_file(path({"KEEP.TXT"}), true, id), Error::ReadOnly);
        EXPECT_EQ(v->remove(path({"KEEP.TXT"})), Error::ReadOnly);
        EXPECT_EQ(v->make_directory(path({"D"})), Error::ReadOnly);
        EXPECT_EQ(v->writes(), 0U);
    }
    // Compares every byte, so a change that slipped past the writes() count would show as well.
    EXPECT_EQ(read_bytes(m_image), before);
}

// Which of two differing FAT copies is right cannot be told here: the
// volume says so and writes nothing, neither a new file nor one copy over
// the other; files still read by the first copy.
// FAT copies out of step: the second behind the first, as a write cut
// short between the copies leaves them (the first is written first), is
// made one with the first at mount and the volume is written again; a
// first copy that no interrupted write could have left (a cluster that
// points to itself) makes the volume read-only, nothing written.
TEST_P(FatVolume, FatCopiesOutOfStepMakeTheVolumeReadOnly) {
    // The second row leaves its image damaged to the end, so the check in TearDown would fail.
    m_check_clean = false;
    struct Row {
        const char* what;
        bool second; // spoil the second copy (else the first)
        // Whether mounting is expected to repair the copies and keep the volume writable.
        bool mended;
    };
    const Row rows[] = {
        {"the second copy behind the first", true, true},
        {"a cluster pointing to itself in the first copy", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(m_image);
        m_image = make_image(m_dir.path(), GetParam());
        {
            auto v = open_volume(m_image);
            ASSERT_EQ(put_file(*v, path({"A.TXT"}), pattern(10000, 6)), Error::None);
        }
        std::vector<std::uint8_t> bytes = read_bytes(m_image);
        // The boot sector stores the sectors per FAT at byte 22 and the reserved sectors at byte
        // 14, both low byte first. The first FAT starts after the reserved sectors, the second one
        // FAT length later.
        const auto fat_sectors = static_cast<std::size_t>(bytes[22] | (bytes[23] << 8));
        const auto reserved = static_cast<std::size_t>(bytes[14] | (bytes[15] << 8));
        if (row.second) {
            // The second copy as an interrupted write leaves it: the file's
            // chain missing.
            const std::size_t second = (reserved + fat_sectors) * 512;
            // The first 4 bytes stay because they cover the two reserved entries, 4 bytes in FAT16
            // and 3 in FAT12. The rest of the copy's first sector is zeroed, so its entries read
            // as free.
            std::fill(bytes.begin() + static_cast<long>(second) + 4,
                      bytes.begin() + static_cast<long>(second) + 512, 0);
        } else {
            // A free cluster that points to itself, in the first copy only.
            const bool fat16 = GetParam() > 4096;
            const std::size_t first = reserved * 512;
            // Far from the low clusters A.TXT uses on a fresh image, so its chain stays whole and
            // the file can still be read at the end.
            const std::uint32_t clusters = fat16 ? 4000 : 400;
            if (fat16) {
                // A FAT16 entry is 2 bytes, low byte first: entry 4000 lies at offset 8000 and
                // gets 0xA0, 0x0F.
                bytes[first + clusters * 2] = static_cast<std::uint8_t>(clusters & 0xFF);
                bytes[first + clusters * 2 + 1] = static_cast<std::uint8_t>(clusters >> 8);
            } else {
                // FAT12 entries take a byte and a half: entry 400 starts at 400 * 3 / 2 = 600,
                // entry 401 at 601, in the upper half of that byte.
                const std::size_t at = first + clusters * 3 / 2;
                const std::uint16_t pair =
                    static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
                // Two entries share a byte, so the neighbour's 4 bits are kept. An even entry
                // fills the low 12 bits of the pair, an odd one the high 12. For 400 (0x190) the
                // first byte becomes 0x90 and the low half of the second 1.
                const std::uint16_t set =
                    (clusters & 1) != 0
                        ? static_cast<std::uint16_t>((pair & 0x000F) | (clusters << 4))
                        : static_cast<std::uint16_t>((pair & 0xF000) | clusters);
                bytes[at] = static_cast<std::uint8_t>(set & 0xFF);
                bytes[at + 1] = static_cast<std::uint8_t>(set >> 8);
            }
        }
        write_bytes(m_image, bytes);
        // Proves that the damage is real before the volume sees it; fsck.fat runs with -n and
        // leaves the image as it is.
        EXPECT_NE(fsck_complaints(m_image).find("FATs differ"), std::string::npos);
        {
            auto v = open_volume(m_image);
            if (row.mended) {
                EXPECT_TRUE(v->damage().empty());
                EXPECT_EQ(put_file(*v, path({"B.TXT"}), "b"), Error::None);
            } else {
                // An assertion rather than an expectation, since the next lines index the first
                // element.
                ASSERT_EQ(v->damage().size(), 1U);
                EXPECT_EQ(v->damage()[0].path, "");
                // rfind with position 0 tests for a prefix; the cluster number after it is left
                // unchecked.
                EXPECT_EQ(v->damage()[0].what.rfind("its FAT copies differ from cluster ", 0), 0U);
                EXPECT_EQ(put_file(*v, path({"B.TXT"}), "b"), Error::ReadOnly);
            }
            EXPECT_EQ(get_file(*v, path({"A.TXT"})), pattern(10000, 6));
        }
        if (row.mended) {
            EXPECT_EQ(fsck_complaints(m_image), "");
        } else {
            // Neither the mount nor the refused put_file may have changed a byte.
            EXPECT_EQ(read_bytes(m_image), bytes);
        }
    }
}

// The sizes are in KB: 2048 gives FAT12, 16384 FAT16. type_name and the full-volume test split at
// 8192, the FAT-copy test at 4096, so a new size must fall on the same side of both.
INSTANTIATE_TEST_SUITE_P(Fat12AndFat16, FatVolume, ::testing::Values(2048U, 16384U), type_name);

} // namespace
