#include "archivers/dos_io.h"
#include "archivers/extractor.h"
#include "program_fixture.h"
#include "test_support/host_run.h"

#include <cstring>
#include <dlfcn.h>
#include <random>

namespace programs_test {
namespace {

const fs::path kFixtures = ZORVELT_FIXTURES_DIR "/lzh";

class ExtractTest : public ProgramTest {
protected:
    int extract(const fs::path& archive) {
        write_host(mail() / "IN.LZH", read_host(archive));
        return run("LHA", "e  D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\");
    }
    // Everything outside the destination is as it was before the run.
    void expect_nothing_outside() {
        for (const auto& [path, bytes] : files_below(m_store)) {
            const bool allowed = path.rfind("A/DATA/WORK/", 0) == 0 ||
                                 path.rfind("D/DATA/ZORVELT/", 0) == 0 ||
                                 path == "D/DATA/MAIL/IN.LZH";
            EXPECT_TRUE(allowed) << path;
        }
        EXPECT_TRUE(files_below(m_base / "outside").empty());
    }
};

// The contents bsdtar gives for a member: the judge of what was extracted.
Bytes bsdtar_member(const fs::path& archive, const std::string& member) {
    const fs::path out =
        fs::temp_directory_path() / ("zv-bsdtar-member-" + std::to_string(std::random_device{}()));
    const std::string cmd =
        "bsdtar -xOf " + archive.string() + " '" + member + "' > " + out.string() + " 2>/dev/null";
    EXPECT_EQ(test_support::host_status(cmd), 0) << cmd;
    Bytes b = read_host(out);
    fs::remove(out);
    return b;
}

// What Debian's lhasa prints of every member of an archive, in order.
Bytes lhasa_printed(const fs::path& archive) {
    const fs::path out =
        fs::temp_directory_path() / ("zv-lhasa-print-" + std::to_string(std::random_device{}()));
    const std::string cmd = "lha pq " + archive.string() + " > " + out.string() + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Bytes b = read_host(out);
    fs::remove(out);
    return b;
}

TEST_F(ExtractTest, ArchivesOfDosAndUnixToolsComeOutExact) {
    struct Row {
        const char* archive;
        const char* member; // as bsdtar lists it
        const char* dos_name;
    };
    const Row rows[] = {
        {"lha213/lh0.lzh", "GPL-2.GZ", "GPL-2.GZ"},
        {"lha213/lh5.lzh", "GPL-2", "GPL-2"},
        {"lha213/lh5_long.lzh", "LONG.TXT", "LONG.TXT"},
        {"lha213/subdir.lzh", "SUBDIR/SUBDIR2/HELLO.TXT", "HELLO.TXT"},
        {"lha255e/lh0.lzh", "GPL-2.GZ", "GPL-2.GZ"},
        {"lha255e/lh5.lzh", "GPL-2", "GPL-2"},
        {"lha255e/subdir.lzh", "SUBDIR/SUBDIR2/HELLO.TXT", "HELLO.TXT"},
        {"lha_unix114i/h1_lh5.lzh", "gpl-2", "GPL-2"},
        {"lha_unix114i/h1_lh6.lzh", "gpl-2", "GPL-2"},
        {"lha_unix114i/h1_lh7.lzh", "gpl-2", "GPL-2"},
        {"lha_unix114i/h2_lh5.lzh", "gpl-2", "GPL-2"},
        {"regression/unixsep.lzh", "SUBDIR/SUBDIR2/HELLO.TXT", "HELLO.TXT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.archive);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        EXPECT_EQ(extract(kFixtures / r.archive), 0) << g_console;
        EXPECT_EQ(files_below(work()),
                  (std::map<std::string, Bytes>{
                      {r.dos_name, bsdtar_member(kFixtures / r.archive, r.member)}}));
        expect_nothing_outside();
    }
}

TEST_F(ExtractTest, AnArchiveOfAnotherUnixWriterComesOutExact) {
    const fs::path dir = fs::path(ZORVELT_SOURCE_DIR) / "tests/archivers/fixtures/jlha";
    EXPECT_EQ(extract(dir / "JLHA.LZH"), 0) << g_console;
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{{"README.TXT", read_host(dir / "README.TXT")},
                                            {"DATA.BIN", read_host(dir / "DATA.BIN")}}));
}

TEST_F(ExtractTest, HostileAndDamagedArchivesAreRefusedWithoutWritingOutside) {
    struct Row {
        const char* archive;
        std::map<std::string, Bytes> left; // what may stay in the destination
    };
    // A link is refused; the file that follows it lands inside the folder.
    // A directory extension beginning with a separator is relative, as every
    // LZH reader takes it: the file lands inside the folder.
    const Row rows[] = {
        {"regression/dotdot.lzh", {}},
        {"regression/symlink1.lzh",
         {{"FOO.TXT", bsdtar_member(kFixtures / "regression/symlink1.lzh", "foo.txt")}}},
        {"regression/symlink2.lzh",
         {{"PASSWD", bsdtar_member(kFixtures / "regression/symlink2.lzh", "etc/passwd")}}},
        {"regression/symlink3.lzh",
         {{"PASSWD", bsdtar_member(kFixtures / "regression/symlink3.lzh", "etc/passwd")}}},
        {"regression/truncated.lzh", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.archive);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        EXPECT_NE(extract(kFixtures / r.archive), 0) << g_console;
        EXPECT_EQ(files_below(work()), r.left) << g_console;
        expect_nothing_outside();
    }
    EXPECT_FALSE(fs::exists("/tmp/absolute_path.txt"));
    // The refusal names the member as stored.
    fs::remove_all(work());
    fs::create_directories(work());
    g_console.clear();
    extract(kFixtures / "regression/dotdot.lzh");
    EXPECT_NE(g_console.find("../evil1.txt: refused (path leaves the folder)"), std::string::npos)
        << g_console;
}

TEST_F(ExtractTest, AnAbsoluteDirectoryExtensionExtractsInsideTheFolder) {
    EXPECT_EQ(extract(kFixtures / "regression/abspath.lzh"), 0) << g_console;
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{
                  {"ABSOLUTE.TXT", lhasa_printed(kFixtures / "regression/abspath.lzh")}}));
    EXPECT_FALSE(fs::exists("/tmp/absolute_path.txt"));
    expect_nothing_outside();
}

TEST_F(ExtractTest, ABareFolderExtractsToNothing) {
    EXPECT_EQ(extract(kFixtures / "regression/dir.lzh"), 0) << g_console;
    EXPECT_TRUE(files_below(work()).empty());
}

TEST_F(ExtractTest, ACrcMismatchLeavesNoFileUnderAnyName) {
    Bytes archive;
    add_stored(archive, "GOOD.TXT", text_of("fine"));
    add_stored(archive, "BAD.TXT", text_bytes(5000));
    archive.push_back(0);
    archive[archive.size() - 100] ^= 0x20; // a byte of BAD.TXT's data
    write_host(m_base / "crc.lzh", archive);
    EXPECT_NE(extract(m_base / "crc.lzh"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"GOOD.TXT", text_of("fine")}}));
}

TEST_F(ExtractTest, NamesBecomeDosNamesAndDevicesAreRefused) {
    Bytes archive;
    for (const char* device : {"CON", "aux.txt", "LPT1.DAT", "com4", "NUL.", "prn.lzh"}) {
        add_stored(archive, device, text_of("device"));
    }
    add_stored(archive, "longfilename1.text", text_of("one"));
    add_stored(archive, "longfilename2.text", text_of("two"));
    add_stored(archive, "two.dots.txt", text_of("dots"));
    add_stored(archive, "a b+c.txt", text_of("blank"));
    add_stored(archive, sjis(u8"ソ表ア.TXT"), text_of("sjis"));
    archive.push_back(0);
    write_host(m_base / "names.lzh", archive);
    EXPECT_NE(extract(m_base / "names.lzh"), 0); // the devices fail the run
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                       {"LONGFILE.TEX", text_of("one")},
                                       {"LONGFI~1.TEX", text_of("two")},
                                       {"TWO_DOTS.TXT", text_of("dots")},
                                       {"A_B_C.TXT", text_of("blank")},
                                       {"ソ表ア.TXT", text_of("sjis")},
                                   }));
    // The output says which members were renamed, and why.
    EXPECT_NE(g_console.find("longfilename2.text -> LONGFILE.TEX"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find("as LONGFI~1.TEX (the name was taken)"), std::string::npos)
        << g_console;
    EXPECT_NE(g_console.find("aux.txt: refused (device name)"), std::string::npos) << g_console;
}

// A name without a Shift-JIS form fails only its own member: it is named
// in the output and the members after it come out.
TEST_F(ExtractTest, AMemberNameWithoutAShiftJisFormSkipsThatMemberOnly) {
    for (const char* bad : {"BAD\xFF.TXT", "B\x85\x5C.TXT"}) {
        SCOPED_TRACE(bad);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        Bytes archive;
        add_stored(archive, "FIRST.TXT", text_of("one"));
        add_stored(archive, bad, text_of("bad"));
        add_stored(archive, "LAST.TXT", text_of("three"));
        archive.push_back(0);
        write_host(m_base / "bad.lzh", archive);
        EXPECT_NE(extract(m_base / "bad.lzh"), 0);
        EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                           {"FIRST.TXT", text_of("one")},
                                           {"LAST.TXT", text_of("three")},
                                       }))
            << g_console;
        EXPECT_NE(g_console.find(std::string(bad) + ": refused (the name has no Shift-JIS form)"),
                  std::string::npos)
            << g_console;
        expect_nothing_outside();
    }
}

// An existing file or folder is never replaced: the member takes the first
// free name made from its own.
TEST_F(ExtractTest, ExistingFilesAndFoldersKeepTheirNames) {
    Bytes archive;
    add_stored(archive, "OLD.TXT", text_of("new contents"));
    add_stored(archive, "SUB", text_of("would hide a folder"));
    archive.push_back(0);
    write_host(m_base / "replace.lzh", archive);
    write_host(work() / "OLD.TXT", text_of("old"));
    write_host(work() / "SUB" / "KEEP.TXT", text_of("kept"));
    EXPECT_EQ(extract(m_base / "replace.lzh"), 0) << g_console;
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{{"OLD.TXT", text_of("old")},
                                            {"OLD~1.TXT", text_of("new contents")},
                                            {"SUB~1", text_of("would hide a folder")},
                                            {"SUB/KEEP.TXT", text_of("kept")}}));
    EXPECT_NE(g_console.find("2 file(s) extracted, 2 of them under new names"), std::string::npos)
        << g_console;
}

// Read-only, hidden and system files are there as much as any other.
TEST_F(ExtractTest, AnExistingFileKeepsItsBytesAndAttributesWhateverTheyAre) {
    namespace attr = platform::attribute;
    Bytes archive;
    add_stored(archive, "OLD.TXT", text_of("new contents"));
    archive.push_back(0);
    write_host(m_base / "attrs.lzh", archive);
    for (const std::uint8_t bits :
         {std::uint8_t{attr::kArchive}, std::uint8_t{attr::kReadOnly}, std::uint8_t{attr::kHidden},
          std::uint8_t{attr::kSystem},
          std::uint8_t{attr::kReadOnly | attr::kHidden | attr::kSystem}}) {
        SCOPED_TRACE(static_cast<int>(bits));
        fs::remove_all(work());
        write_host(work() / "OLD.TXT", text_of("old"));
        ASSERT_EQ(m_dos->set_attributes("A:\\DATA\\WORK\\OLD.TXT", bits), 0);
        EXPECT_EQ(extract(m_base / "attrs.lzh"), 0) << g_console;
        EXPECT_EQ(files_below(work()),
                  (std::map<std::string, Bytes>{{"OLD.TXT", text_of("old")},
                                                {"OLD~1.TXT", text_of("new contents")}}));
        std::uint8_t now = 0xFF;
        ASSERT_EQ(m_dos->get_attributes("A:\\DATA\\WORK\\OLD.TXT", now), 0);
        EXPECT_EQ(now, bits);
    }
}

TEST_F(ExtractTest, AFullDiskFailsTheMemberAndLeavesNoPartialFile) {
    Bytes archive;
    add_stored(archive, "BIG.BIN", random_bytes(300000, 4));
    archive.push_back(0);
    write_host(m_base / "big.lzh", archive);
    write_host(mail() / "IN.LZH", archive);
    m_dos->fill_drive('A', 2);
    EXPECT_NE(run("LHA", "e  D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"), 0);
    EXPECT_TRUE(files_below(work()).empty());
}

TEST_F(ExtractTest, ADamagedMemberLeavesAnExistingFileAsItWasAndMakesNoNewOne) {
    Bytes archive;
    add_stored(archive, "OLD.TXT", text_bytes(3000));
    archive.back() ^= 0x20;
    add_stored(archive, "NEW.TXT", text_bytes(3000));
    archive.back() ^= 0x20;
    archive.push_back(0);
    write_host(m_base / "bad.lzh", archive);
    write_host(work() / "OLD.TXT", text_of("old"));
    EXPECT_NE(extract(m_base / "bad.lzh"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"OLD.TXT", text_of("old")}}));
}

TEST_F(ExtractTest, AFullDiskDuringASmallMemberLeavesNoPartialFileAndKeepsTheOldOne) {
    Bytes archive;
    add_stored(archive, "SMALL.BIN", random_bytes(100000, 5));
    archive.push_back(0);
    write_host(mail() / "IN.LZH", archive);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        fs::remove_all(work());
        std::map<std::string, Bytes> before;
        if (existing) {
            before["SMALL.BIN"] = text_of("old");
            write_host(work() / "SMALL.BIN", before["SMALL.BIN"]);
        }
        fs::create_directories(work());
        m_dos->fill_drive('A', 2);
        EXPECT_NE(run("LHA", "e  D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"), 0);
        m_dos->unfill_drive('A');
        EXPECT_EQ(files_below(work()), before);
    }
}

TEST_F(ExtractTest, MembersEitherSideOfTheInMemoryLimitComeOutExactAndDated) {
    const auto limit = static_cast<std::size_t>(terminal::archivers::kCheckedInMemory);
    const Bytes at = random_bytes(limit, 6);
    const Bytes above = random_bytes(limit + 1, 7);
    Bytes archive;
    add_stored(archive, "AT.BIN", at);
    add_stored(archive, "ABOVE.BIN", above);
    archive.push_back(0);
    write_host(m_base / "limit.lzh", archive);
    EXPECT_EQ(extract(m_base / "limit.lzh"), 0) << g_console;
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{{"AT.BIN", at}, {"ABOVE.BIN", above}}));
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    terminal::archivers::unix_to_dos(1700000000, date, time);
    for (const char* path : {"A:\\DATA\\WORK\\AT.BIN", "A:\\DATA\\WORK\\ABOVE.BIN"}) {
        SCOPED_TRACE(path);
        platform::FileStatus status;
        ASSERT_EQ(m_dos->status(path, status), 0);
        EXPECT_EQ(status.date, date);
        EXPECT_EQ(status.time, time);
    }
}

// The archive is read a window at a time: headers and data that straddle
// the windows' edges, and members larger than a window, come out whole.
TEST_F(ExtractTest, MembersAcrossTheArchivesReadWindowsComeOutExact) {
    std::map<std::string, Bytes> expected;
    Bytes archive;
    std::mt19937 sizes(15);
    for (std::uint32_t i = 0; i < 40; ++i) {
        // Mostly small members, so that headers land on many offsets; every
        // tenth larger than a window.
        const std::size_t size = i % 10 == 9 ? 150000 + i : sizes() % 30000;
        const std::string name = "M" + std::to_string(i) + ".BIN";
        expected[name] = random_bytes(size, i);
        add_stored(archive, name, expected[name]);
    }
    archive.push_back(0);
    write_host(m_base / "windows.lzh", archive);
    EXPECT_EQ(extract(m_base / "windows.lzh"), 0) << g_console;
    EXPECT_EQ(files_below(work()), expected);
}

// The archive library is loaded for an archive worth its faster decoder,
// not for a small one, which liblhasa decodes alone. Each test is a
// process of its own, so nothing before this one has loaded it.
TEST_F(ExtractTest, ASmallArchiveIsDecodedWithoutLoadingTheArchiveLibrary) {
    const auto loaded = [] {
        void* library = dlopen("libarchive.so.13", RTLD_NOW | RTLD_NOLOAD);
        if (library != nullptr) {
            dlclose(library);
        }
        return library != nullptr;
    };
    ASSERT_FALSE(loaded());
    const fs::path small = kFixtures / "lha213/lh5.lzh"; // 7 KB of -lh5-
    ASSERT_EQ(extract(small), 0) << g_console;
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"GPL-2", lhasa_printed(small)}}));
    EXPECT_FALSE(loaded());
    fs::remove_all(work());
    fs::create_directories(work());
    const fs::path large = kFixtures / "lha213/lh5_long.lzh";
    ASSERT_EQ(extract(large), 0) << g_console;
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{{"LONG.TXT", lhasa_printed(large)}}));
    EXPECT_TRUE(loaded());
}

} // namespace
} // namespace programs_test

namespace programs_test {
namespace {

// A member whose method no decoder knows is refused by name, and the run
// goes on with the next member.
TEST_F(ExtractTest, AnUnknownMethodIsNamedAndTheNextMemberStillComesOut) {
    Bytes archive;
    for (const char* method : {"-lh2-", "-lh3-", "-xyz-"}) {
        lh5::MemberHeader h;
        std::memcpy(h.method, method, 5);
        const Bytes data = text_of("data no decoder reads");
        h.packed_size = static_cast<std::uint32_t>(data.size());
        h.original_size = 100;
        h.name = "OLD.DAT";
        ASSERT_TRUE(lh5::encode_header(h, archive));
        archive.insert(archive.end(), data.begin(), data.end());
    }
    add_stored(archive, "AFTER.TXT", text_of("after"));
    archive.push_back(0);
    write_host(m_base / "methods.lzh", archive);
    EXPECT_NE(extract(m_base / "methods.lzh"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"AFTER.TXT", text_of("after")}}));
    for (const char* method : {"-lh2-", "-lh3-", "-xyz-"}) {
        EXPECT_NE(
            g_console.find(std::string("OLD.DAT: refused (method ") + method + " not supported)"),
            std::string::npos)
            << g_console;
    }
}

// A damaged member of any method leaves no file under any name, in memory
// (64 KiB) or streamed (1 MiB); an undamaged copy beside it comes out.
TEST_F(ExtractTest, DamagedMembersOfOtherMethodsLeaveNothing) {
    struct Row {
        const char* archive;
        const char* dos_name;
    };
    const Row rows[] = {
        {"lengths/lh1-64k.lzh", "65536.BIN"}, {"lengths/lh1-1m.lzh", "1M.BIN"},
        {"lengths/lz5-64k.lzs", "65536.BIN"}, {"lha_unix114i/h1_lh7.lzh", "GPL-2"},
        {"pmarc2/pm2.pma", "GPL-2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.archive);
        const Bytes good = read_host(kFixtures / r.archive);
        fs::remove_all(work());
        fs::create_directories(work());
        EXPECT_EQ(extract(kFixtures / r.archive), 0) << g_console;
        EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                           {r.dos_name, lhasa_printed(kFixtures / r.archive)}}));
        // Bytes changed where lhasa's test finds the damage too (in very
        // repetitive data a changed byte can decode to the same bytes).
        unsigned damaged = 0;
        for (std::size_t at = good.size() / 3; at < good.size() - 2 && damaged < 2; at += 97) {
            Bytes bad = good;
            bad[at] ^= 0x5A;
            write_host(m_base / "bad.lzh", bad);
            if (host("lha tq " + (m_base / "bad.lzh").string() + " >/dev/null 2>&1") == 0) {
                continue;
            }
            ++damaged;
            SCOPED_TRACE(at);
            fs::remove_all(work());
            fs::create_directories(work());
            g_console.clear();
            EXPECT_NE(extract(m_base / "bad.lzh"), 0) << g_console;
            EXPECT_TRUE(files_below(work()).empty()) << g_console;
        }
        EXPECT_EQ(damaged, 2U);
    }
}

TEST_F(ExtractTest, FoldersOfEveryLevelAreRecreatedInsideTheDestination) {
    struct Row {
        fs::path archive;
        const char* path;
    };
    const Row rows[] = {
        {kFixtures / "lha213/subdir.lzh", "SUBDIR/SUBDIR2/HELLO.TXT"},          // level 1, '\'
        {kFixtures / "larc333/subdir.lzs", "SUBDIR/SUBDIR2/HELLO.TXT"},         // level 0
        {kFixtures / "lhmelt_16536/h2_subdir.lzh", "SUBDIR/SUBDIR2/HELLO.TXT"}, // leading 0xFF
        {kFixtures / "regression/unixsep.lzh", "SUBDIR/SUBDIR2/HELLO.TXT"},     // '/'
        {fs::path(ZORVELT_SOURCE_DIR) / "fuzz/seeds/lzh_headers/level3_stored.lzh",
         "DIR/THREE.TXT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.archive.string());
        fs::remove_all(work());
        fs::create_directories(work());
        write_host(mail() / "IN.LZH", read_host(r.archive));
        g_console.clear();
        EXPECT_EQ(run("LHA", "x D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"), 0) << g_console;
        EXPECT_EQ(files_below(work()),
                  (std::map<std::string, Bytes>{{r.path, lhasa_printed(r.archive)}}));
        expect_nothing_outside();
    }
}

} // namespace
} // namespace programs_test

namespace programs_test {
namespace {

// Streams libarchive gives up on, at once or after handing over a first
// part, but liblhasa reads with the member's CRC: they come out as liblhasa
// reads them. Each is a DOS archive with one byte of its data changed and
// the header given the CRC of what lhasa then decodes. The rows were found
// by trying flips across the data against bsdtar 3.6.2 and lhasa, and are
// kept here so the test needs neither the search nor those versions.
TEST_F(ExtractTest, StreamsLibarchiveRejectsAreReadByLiblhasa) {
    struct Row {
        const char* what;
        std::size_t at;    // the byte changed
        std::uint8_t flip; // the bits changed in it
        std::uint16_t crc; // of the data lhasa decodes then
    };
    const Row rows[] = {
        {"refused at once", 45, 0x01, 0x6C9C},
        {"refused after a first part", 3618, 0x10, 0x8062},
    };
    const Bytes good = read_host(kFixtures / "lha213/lh5_long.lzh");
    ASSERT_EQ(good[20], 1); // level 1: a checksum over the base header
    const std::size_t base = good[0] + 2U;
    const std::size_t crc_at = 22U + good[21];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes bad = good;
        bad[row.at] = static_cast<std::uint8_t>(bad[row.at] ^ row.flip);
        bad[crc_at] = static_cast<std::uint8_t>(row.crc);
        bad[crc_at + 1] = static_cast<std::uint8_t>(row.crc >> 8);
        unsigned sum = 0;
        for (std::size_t i = 2; i < base; ++i) {
            sum += bad[i];
        }
        bad[1] = static_cast<std::uint8_t>(sum);
        const fs::path archive = m_base / "flipped.lzh";
        write_host(archive, bad);
        const Bytes decoded = lhasa_printed(archive);
        ASSERT_EQ(decoded.size(), 1241658U); // what the original holds
        ASSERT_EQ(lh5::crc16(decoded), row.crc);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        EXPECT_EQ(extract(archive), 0) << g_console;
        EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"LONG.TXT", decoded}}));
    }
}

} // namespace
} // namespace programs_test
