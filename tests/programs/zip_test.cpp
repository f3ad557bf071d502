/*
 * Checks PKZIP and PKUNZIP against host tools in both directions: a zip that PKZIP writes is
 * unpacked by bsdtar and unzip, and zips made by zip or Python are given to PKUNZIP. Input is
 * written into the host folder behind D:\DATA\MAIL, which also has to be the current directory
 * before a run, since the list and the command name files without a folder. Results are read back
 * from the host side of A:\DATA\WORK.
 */
#include "program_fixture.h"

namespace programs_test {
namespace {

class ZipTest : public ProgramTest {
protected:
    // PKZIP.EXE runs in the source folder with the list of bare names.
    int compress(const std::vector<std::pair<std::u8string, Bytes>>& files,
                 const std::string& zip = "A:\\DATA\\WORK\\OUT.ZIP") {
        std::string list;
        for (const auto& [name, bytes] : files) {
            write_host(mail() / name, bytes);
            list += platform::to_sjis(name) + "\r\n";
        }
        write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(list));
        // Drives count from 0 for A:, so 3 is D:; the bare names in the list are meant relative to
        // the folder set here.
        m_dos->set_current_drive(3);
        m_dos->change_directory("D:\\DATA\\MAIL");
        return run("PKZIP", " " + zip + " @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
    }
};

TEST_F(ZipTest, ZipsAreReadByBsdtarAndUnzipWithShiftJisNamesAndNoUtf8Flag) {
    const std::vector<std::pair<std::u8string, Bytes>> files = {
        {u8"TEXT.TXT", text_bytes(20000)},
        {u8"BINARY.BIN", random_bytes(40000, 2)},
        {u8"EMPTY.DAT", {}},
        {u8"BIG.LOG", text_bytes(1200000)},
        {u8"ソ表ア.TXT", text_of("shift-jis name")},
    };
    ASSERT_EQ(compress(files), 0) << g_console;
    const fs::path zip = work() / "OUT.ZIP";
    const fs::path by_bsdtar = m_base / "bsdtar";
    const fs::path by_unzip = m_base / "unzip";
    fs::create_directories(by_bsdtar);
    fs::create_directories(by_unzip);
    ASSERT_EQ(host("cd " + by_bsdtar.string() +
                   " && LC_ALL=C.UTF-8 bsdtar --options hdrcharset=CP932 -xf " + zip.string()),
              0);
    ASSERT_EQ(host("unzip -qq -o " + zip.string() + " -d " + by_unzip.string()), 0);
    std::map<std::string, Bytes> expected;
    for (const auto& [name, bytes] : files) {
        expected[std::string(name.begin(), name.end())] = bytes;
        if (name.find(u8"ソ") == std::u8string::npos) { // unzip spells such names its own way
            EXPECT_EQ(read_host(by_unzip / name), bytes);
        }
    }
    EXPECT_EQ(files_below(by_bsdtar), expected);

    // The local header of the Shift-JIS member: flags without bit 11, the
    // name as its CP932 bytes.
    const Bytes raw = read_host(zip);
    const std::string name = sjis(u8"ソ表ア.TXT");
    const std::string s(raw.begin(), raw.end());
    // A local header stands before its member's data and the central directory comes last, so the
    // first match should be the name in the local header; the signature check below confirms it.
    const std::size_t at = s.find(name);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 30U);
    // The fixed part of a local header is 30 bytes and the name follows it directly.
    const std::size_t header = at - 30;
    ASSERT_EQ(s.substr(header, 4), std::string("PK\x03\x04", 4));
    // The flags are two bytes at offset 6, low byte first: bit 11 is 0x0800, which is 0x08 in the
    // byte at offset 7.
    EXPECT_EQ(raw[header + 7] & 0x08, 0); // bit 11 of the flags
}

TEST_F(ZipTest, ZipsOfDebiansZipAreExtractedExactlyWithTheirFolders) {
    const fs::path src = m_base / "src";
    write_host(src / "top.txt", text_bytes(3000));
    write_host(src / "docs" / "inner.bin", random_bytes(9000, 8));
    write_host(src / "docs" / "deep" / "note.txt", text_of("deep"));
    ASSERT_EQ(host("cd " + src.string() + " && zip -qr " + (mail() / "IN.ZIP").string() + " ."), 0);
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    ASSERT_EQ(run("PKUNZIP", "-dn  IN.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    // The names arrive in capitals. The generators give the same bytes for the same arguments, so
    // the contents can be made anew for the comparison.
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                       {"TOP.TXT", text_bytes(3000)},
                                       {"DOCS/INNER.BIN", random_bytes(9000, 8)},
                                       {"DOCS/DEEP/NOTE.TXT", text_of("deep")},
                                   }));
    // -n: a file already there and no older than the member stays.
    write_host(work() / "TOP.TXT", text_of("mine"));
    // An hour ahead puts the file clearly past the member's time, even with the coarse steps of
    // zip times.
    fs::last_write_time(work() / "TOP.TXT",
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    ASSERT_EQ(run("PKUNZIP", "-dn  IN.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(read_host(work() / "TOP.TXT"), text_of("mine"));
}

TEST_F(ZipTest, HostileZipsAreRefusedWithoutWritingOutside) {
    const fs::path maker = m_base / "make.py";
    // Python's zipfile stores such names as given. System 3 is Unix, where the upper 16 bits of
    // the attributes hold the file mode, and that makes link.txt a symbolic link. The good member
    // ok.txt comes last, so it is extracted only if the refusals before it don't end the run.
    write_host(maker, text_of("import zipfile, sys, stat\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              "link = zipfile.ZipInfo('link.txt')\n"
                              "link.create_system = 3\n"
                              "link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
                              "z.writestr(link, '../../../outside/SECRET.TXT')\n"
                              "deep = '/'.join('d%d' % i for i in range(40))\n"
                              "z.writestr(deep + '/deep.txt', 'too deep')\n"
                              "z.writestr('../evil.txt', 'evil')\n"
                              "z.writestr('/abs.txt', 'abs')\n"
                              "z.writestr('C:/drive.txt', 'drive')\n"
                              "z.writestr('nul.txt', 'device')\n"
                              "z.writestr('ok.txt', 'fine')\n"
                              "z.close()\n"));
    ASSERT_EQ(host("python3 " + maker.string() + " " + (mail() / "BAD.ZIP").string()), 0);
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    // The run reports failure although ok.txt is extracted.
    EXPECT_NE(run("PKUNZIP", "-dn  BAD.ZIP A:\\DATA\\WORK\\"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"OK.TXT", text_of("fine")}}));
    // One level above the target, where ../evil.txt would have landed.
    EXPECT_EQ(files_below(m_store / "A" / "DATA"),
              (std::map<std::string, Bytes>{{"WORK/OK.TXT", text_of("fine")}}));
    EXPECT_TRUE(files_below(m_base / "outside").empty());
    // The link is refused as a link, and the member too deep for DOS leaves
    // none of the folders it was on its way through.
    EXPECT_NE(g_console.find("link.txt: refused (link)"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find("deep.txt: refused"), std::string::npos) << g_console;
    // The map from files_below pairs names with contents, so an empty folder left behind would not
    // show there; folders are looked for directly.
    for (const auto& e : fs::recursive_directory_iterator(work())) {
        EXPECT_FALSE(e.is_directory()) << e.path();
    }
}

} // namespace
} // namespace programs_test
