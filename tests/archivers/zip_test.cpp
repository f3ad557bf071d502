/*
 * Checks PKZIP and PKUNZIP against other ZIP tools: archives from PKZIP are read back by bsdtar
 * and unzip, and archives made by zip, by Python or byte by byte by raw_zip are extracted by
 * PKUNZIP. ZipTest::compress drives the packing side; tests that pass PKUNZIP a bare archive name
 * first make D:\DATA\MAIL current. Extracted files are compared as whole maps from files_below,
 * keyed by UTF-8 host names, while flags, host and method are read from the archive bytes.
 * Expected content is often rebuilt by calling random_bytes or text_bytes again with the same
 * arguments, so both must stay repeatable.
 */
#include "program_fixture.h"

#include <zlib.h>

namespace programs_test {
namespace {

// Fixture whose compress() writes the given files to mail(), lists their names for PKZIP and
// returns its exit status, which the caller has to check. A second call with the same ZIP path
// adds to the archive that the first one left, and the tests for kept members rely on that.
class ZipTest : public ProgramTest {
protected:
    // PKZIP.EXE runs in the source folder with the list of bare names.
    int compress(const std::vector<std::pair<std::u8string, Bytes>>& files,
                 const std::string& zip = "A:\\DATA\\WORK\\OUT.ZIP") {
        // One name per line, ended by CR LF and converted to Shift-JIS, while the host file itself
        // is written under the UTF-8 name.
        std::string list;
        for (const auto& [name, bytes] : files) {
            write_host(mail() / name, bytes);
            list += platform::to_sjis(name) + "\r\n";
        }
        write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(list));
        // Drives count from 0 for A:, so 3 is D:. Drive and folder must both be set before the run
        // because the list holds no paths.
        m_dos->set_current_drive(3);
        m_dos->change_directory("D:\\DATA\\MAIL");
        return run("PKZIP", " " + zip + " @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
    }
};

// The members cover compressible text, noise, an empty file, a file over a megabyte and a
// Shift-JIS name. Both ソ (83 5C) and 表 (95 5C) end in the byte of a backslash, so code that looks
// for separators byte by byte would split that name.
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
    // bsdtar is told that the names are CP932 and runs in a UTF-8 locale, so it creates the files
    // under UTF-8 names that can be compared with the original list.
    ASSERT_EQ(host("cd " + by_bsdtar.string() +
                   " && LC_ALL=C.UTF-8 bsdtar --options hdrcharset=CP932 -xf " + zip.string()),
              0);
    ASSERT_EQ(host("unzip -qq -o " + zip.string() + " -d " + by_unzip.string()), 0);
    std::map<std::string, Bytes> expected;
    for (const auto& [name, bytes] : files) {
        // A std::u8string does not convert to std::string by itself; copying its bytes gives the
        // UTF-8 key that files_below uses.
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
    // Local headers come before the central directory, so the first hit is the name in the
    // member's local header. That header has 30 fixed bytes before the name, and the check for 30
    // keeps the subtraction from wrapping below zero.
    const std::size_t at = s.find(name);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 30U);
    const std::size_t header = at - 30;
    ASSERT_EQ(s.substr(header, 4), std::string("PK\x03\x04", 4));
    // The flags are the two bytes at offset 6, low byte first. Bit 11 is 0x0800, so it shows up as
    // 0x08 in the byte at offset 7.
    EXPECT_EQ(raw[header + 7] & 0x08, 0); // bit 11 of the flags
}

// The members of an existing ZIP that are not given again stay, their data
// streamed from the old archive into the new one; a given one is replaced.
TEST_F(ZipTest, AddingToAZipOfDebiansZipKeepsTheOtherMembers) {
    // The old members live in a folder of their own and not in mail(), so PKZIP can take KEEP.TXT
    // and NOISE.BIN from nowhere but the existing archive.
    const fs::path src = m_base / "src";
    write_host(src / "KEEP.TXT", text_bytes(300000));
    write_host(src / "SAME.TXT", text_of("old"));
    write_host(src / "NOISE.BIN", random_bytes(100000, 4));
    ASSERT_EQ(host("cd " + src.string() + " && zip -q -6 " + (work() / "OUT.ZIP").string() +
                   " KEEP.TXT SAME.TXT NOISE.BIN"),
              0);
    // The default ZIP path of compress() is the archive zip has just written, so this run updates
    // it: SAME.TXT is in both and must end up as "new", MORE.TXT is added.
    ASSERT_EQ(compress({{u8"SAME.TXT", text_of("new")}, {u8"MORE.TXT", text_bytes(5000)}}), 0)
        << g_console;
    const fs::path out = m_base / "out";
    fs::create_directories(out);
    ASSERT_EQ(host("unzip -qq -o " + (work() / "OUT.ZIP").string() + " -d " + out.string()), 0);
    EXPECT_EQ(files_below(out), (std::map<std::string, Bytes>{
                                    {"KEEP.TXT", text_bytes(300000)},
                                    {"SAME.TXT", text_of("new")},
                                    {"NOISE.BIN", random_bytes(100000, 4)},
                                    {"MORE.TXT", text_bytes(5000)},
                                }));
}

// The source names are in lower case and must arrive in upper case, folders included. The second
// run goes over the same target to see what happens to a file that is already there.
TEST_F(ZipTest, ZipsOfDebiansZipAreExtractedExactlyWithTheirFolders) {
    const fs::path src = m_base / "src";
    write_host(src / "top.txt", text_bytes(3000));
    write_host(src / "docs" / "inner.bin", random_bytes(9000, 8));
    write_host(src / "docs" / "deep" / "note.txt", text_of("deep"));
    ASSERT_EQ(host("cd " + src.string() + " && zip -qr " + (mail() / "IN.ZIP").string() + " ."), 0);
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    ASSERT_EQ(run("PKUNZIP", "-dn  IN.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                       {"TOP.TXT", text_bytes(3000)},
                                       {"DOCS/INNER.BIN", random_bytes(9000, 8)},
                                       {"DOCS/DEEP/NOTE.TXT", text_of("deep")},
                                   }));
    // -n: a file already there and no older than the member stays.
    write_host(work() / "TOP.TXT", text_of("mine"));
    // The member carries the time of a file written moments ago, so an hour in the future makes
    // the local file clearly newer. Without this the two times could be too close to tell which
    // one wins.
    fs::last_write_time(work() / "TOP.TXT",
                        fs::file_time_type::clock::now() + std::chrono::hours(1));
    ASSERT_EQ(run("PKUNZIP", "-dn  IN.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(read_host(work() / "TOP.TXT"), text_of("mine"));
}

TEST_F(ZipTest, HostileZipsAreRefusedWithoutWritingOutside) {
    const fs::path maker = m_base / "make.py";
    // The upper 16 bits of external_attr hold the Unix mode and create_system 3 marks the host as
    // Unix; together they make link.txt a symbolic link. The deep path has 10 folders of 3
    // characters and 30 of 4, slashes included: 150 characters before the file name. Only ok.txt
    // is an ordinary member.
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
    // One refused member is enough for a non-zero status, yet ok.txt, the last member, must still
    // be extracted.
    EXPECT_NE(run("PKUNZIP", "-dn  BAD.ZIP A:\\DATA\\WORK\\"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"OK.TXT", text_of("fine")}}));
    // Looks one level above the target as well, where "../evil.txt" would have landed.
    EXPECT_EQ(files_below(m_store / "A" / "DATA"),
              (std::map<std::string, Bytes>{{"WORK/OK.TXT", text_of("fine")}}));
    EXPECT_TRUE(files_below(m_base / "outside").empty());
    // The link is refused as a link, and the member too deep for DOS leaves
    // none of the folders it was on its way through.
    EXPECT_NE(g_console.find("link.txt: refused (link)"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find("deep.txt: refused"), std::string::npos) << g_console;
    // The maps above hold files and their bytes, so an empty folder left behind would go unnoticed
    // there; hence this walk, which accepts no folder at all.
    for (const auto& e : fs::recursive_directory_iterator(work())) {
        EXPECT_FALSE(e.is_directory()) << e.path();
    }
}

// One stored member of a hand-made ZIP: the name as raw bytes, the flags,
// the host of "version made by" and any extra field, exactly as given.
struct RawMember {
    std::string name;
    // 0x0800 is bit 11, which declares the name to be UTF-8.
    std::uint16_t flags = 0;
    std::uint8_t host = 0; // 0 DOS, 3 Unix, 10 NTFS
    // The whole block with its id and size, as unicode_path builds it; raw_zip puts it in both the
    // local header and the central entry.
    std::string extra;
    std::string data;
};

// Appends the low 16 bits of v, low byte first, and drops the rest: 0x7075 becomes 75 70.
void le16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so 0x12345678 is appended as 78 56 34 12.
void le32(std::string& s, std::uint32_t v) {
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}

// ZIP uses the same CRC-32 as zlib, started from 0; uLong may be wider than 32 bits, hence the
// cast.
std::uint32_t crc_of(std::string_view s) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// The Unicode path extra field: version 1, the CRC-32 of the stored name, UTF-8.
std::string unicode_path(std::string_view stored_name, std::string_view utf8) {
    std::string f;
    le16(f, 0x7075);
    // The size counts what follows the four bytes of id and size: one version byte, four CRC bytes
    // and the name. A name of 10 UTF-8 bytes gives 15, and the whole field takes 19.
    le16(f, static_cast<std::uint32_t>(5 + utf8.size()));
    f.push_back(1);
    le32(f, crc_of(stored_name));
    f += utf8;
    return f;
}

// Builds the archive in one pass: each member goes to out as local header and data, while its
// central entry is collected separately and appended after the last member. Nothing is checked, so
// a member may contradict itself, as the rows with a false UTF-8 flag or a stale CRC need. Counts
// and lengths are 16-bit fields.
Bytes raw_zip(const std::vector<RawMember>& members) {
    std::string out;
    std::string central;
    for (const auto& m : members) {
        // Taken before the local header is appended, because the central entry must point at the
        // first byte of that header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(m.data.size());
        // These 24 bytes, from the flags to the extra length, are the same in both headers. With
        // the signature and the version in front they make up the 30 fixed bytes of a local
        // header.
        std::string common;
        le16(common, m.flags);
        le16(common, 0);      // stored
        // DOS time keeps the hour from bit 11 up: 12 << 11 is 0x6000. The date below is (2025 -
        // 1980) << 9, plus 1 << 5 for the month, plus 1 for the day: 0x5A00 + 0x20 + 1.
        le16(common, 0x6000); // 12:00
        le16(common, 0x5A21); // 2025-01-01
        le32(common, crc_of(m.data));
        // Compressed and uncompressed size, which are equal for a stored member.
        le32(common, size);
        le32(common, size);
        le16(common, static_cast<std::uint32_t>(m.name.size()));
        le16(common, static_cast<std::uint32_t>(m.extra.size()));
        out += std::string("PK\x03\x04", 4);
        le16(out, 20);
        out += common + m.name + m.extra + m.data;
        central += std::string("PK\x01\x02", 4);
        // The host is the high byte and the ZIP version, 20 for 2.0, the low one. Host 3 gives
        // 0x0314, written as 14 03.
        le16(central, (static_cast<std::uint32_t>(m.host) << 8) | 20);
        le16(central, 20);
        central += common;
        le16(central, 0); // comment
        le16(central, 0); // disk
        le16(central, 0); // internal attributes
        le32(central, 0); // external attributes
        le32(central, offset);
        central += m.name + m.extra;
    }
    const auto central_at = static_cast<std::uint32_t>(out.size());
    out += central;
    out += std::string("PK\x05\x06", 4);
    // Both disk numbers are 0, and the member count then appears twice, for this disk and for the
    // whole archive. The last field is the length of the archive comment, here none.
    le16(out, 0);
    le16(out, 0);
    le16(out, static_cast<std::uint32_t>(members.size()));
    le16(out, static_cast<std::uint32_t>(members.size()));
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, central_at);
    le16(out, 0);
    return text_of(out);
}

// "ﾂｱﾂｱ.TXT" is C2 B1 C2 B1 in CP932, which is also valid UTF-8 ("±±"): our
// archives say they were made on VFAT, so our PKUNZIP keeps the bytes, and
// Debian's unzip still lists them.
TEST_F(ZipTest, OwnArchivesAreMadeOnVfatSoCp932NamesThatLookLikeUtf8KeepTheirBytes) {
    const std::vector<std::pair<std::u8string, Bytes>> files = {
        {u8"ﾂｱﾂｱ.TXT", text_of("katakana")},
        {u8"PLAIN.TXT", text_of("plain")},
    };
    // Makes sure that the name really has the ambiguous bytes; otherwise the test would pass
    // without testing anything.
    ASSERT_EQ(sjis(u8"ﾂｱﾂｱ.TXT"), "\xC2\xB1\xC2\xB1.TXT");
    // The archive goes to D:\DATA\ZORVELT and not to work(), which is compared below and may hold
    // nothing but the extracted files.
    ASSERT_EQ(compress(files, "D:\\DATA\\ZORVELT\\OWN.ZIP"), 0) << g_console;
    const fs::path zip = m_store / "D" / "DATA" / "ZORVELT" / "OWN.ZIP";

    const Bytes raw = read_host(zip);
    const std::string s(raw.begin(), raw.end());
    unsigned entries = 0;
    for (std::size_t at = s.find("PK\x01\x02"); at != std::string::npos;
         at = s.find("PK\x01\x02", at + 4)) {
        ASSERT_LT(at + 5, raw.size());
        // "Version made by" is at offset 4 of a central entry, low byte first, so the host is the
        // byte at offset 5.
        EXPECT_EQ(raw[at + 5], 14) << "host of the central entry at " << at; // VFAT
        ++entries;
    }
    EXPECT_EQ(entries, 2U);

    EXPECT_EQ(run("PKUNZIP", " D:\\DATA\\ZORVELT\\OWN.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    std::map<std::string, Bytes> expected;
    for (const auto& [name, bytes] : files) {
        expected[std::string(name.begin(), name.end())] = bytes;
    }
    // Had PKUNZIP taken the bytes for UTF-8, the first file would be named after "±±" and not
    // ﾂｱﾂｱ.TXT.
    EXPECT_EQ(files_below(work()), expected) << g_console;

    const test_support::HostRun listing = test_support::run_host("unzip -l " + zip.string());
    EXPECT_EQ(listing.status, 0) << listing.output;
    EXPECT_NE(listing.output.find("PLAIN.TXT"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("2 files"), std::string::npos) << listing.output;
    EXPECT_EQ(host("unzip -tqq " + zip.string() + " >/dev/null"), 0);
}

// Which names are UTF-8: flagged ones, those with a Unicode path field whose
// CRC matches the stored name, and valid UTF-8 from a Unix host. UTF-8 names
// become Shift-JIS; everything else stays the CP932 bytes it is.
TEST_F(ZipTest, NamesAreUtf8OnlyWhereTheArchiveSaysOrAUnixHostWroteThem) {
    const std::string u8_nihon = "\xE6\x97\xA5\xE6\x9C\xAC.txt"; // 日本.txt
    const std::string sj_hyou = sjis(u8"ソ表ア.TXT");
    struct Row {
        const char* what;
        RawMember member;
        std::u8string host_name; // what the destination shows (the terminal's drive in UTF-8)
    };
    // Each row varies one source of evidence: the flag, the extra field or the host. A field with
    // a stale CRC is ignored, and a flag or a Unix host does not make UTF-8 of bytes that are not
    // valid UTF-8. The "unix/" folder is missing from the expected name because this run is made
    // without -d.
    const Row rows[] = {
        {"UTF-8 flag", {u8_nihon, 0x0800, 0, {}, "flag"}, u8"日本.TXT"},
        {"Unicode path field, good CRC",
         {"HYOUJI.TXT", 0, 0, unicode_path("HYOUJI.TXT", "\xE8\xA1\xA8\xE7\xA4\xBA.txt"), "field"},
         u8"表示.TXT"},
        {"Unicode path field, CRC of another name",
         {"PLAIN.TXT", 0, 0, unicode_path("OTHER.TXT", "\xE8\xA1\xA8\xE7\xA4\xBA.txt"), "stale"},
         u8"PLAIN.TXT"},
        {"raw UTF-8 from a Unix host", {"unix/" + u8_nihon, 0, 3, {}, "unix"}, u8"日本.TXT"},
        {"CP932 from a DOS host", {sj_hyou, 0, 0, {}, "dos"}, u8"ソ表ア.TXT"},
        {"CP932 from a Windows (NTFS) host", {"W" + sj_hyou, 0, 10, {}, "ntfs"}, u8"Wソ表ア.TXT"},
        {"CP932 from a Unix host (not UTF-8)",
         {"U" + sj_hyou, 0, 3, {}, "unix sjis"},
         u8"Uソ表ア.TXT"},
        {"UTF-8 flag on bytes that are not UTF-8",
         {"F" + sj_hyou, 0x0800, 0, {}, "bad flag"},
         u8"Fソ表ア.TXT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(work());
        fs::create_directories(work());
        write_host(mail() / "NAMES.ZIP", raw_zip({r.member}));
        // Debian's unzip reads every hand-made archive (the layout is sound).
        ASSERT_EQ(host("unzip -tqq " + (mail() / "NAMES.ZIP").string() + " >/dev/null"), 0);
        m_dos->set_current_drive(3);
        m_dos->change_directory("D:\\DATA\\MAIL");
        g_console.clear();
        EXPECT_EQ(run("PKUNZIP", " NAMES.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
        EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{
                                           {std::string(r.host_name.begin(), r.host_name.end()),
                                            text_of(r.member.data)}}))
            << g_console;
    }
}

// Unlike UUDX, which skips such a name, PKUNZIP still extracts the member under a replacement name
// and exits with 0.
TEST_F(ZipTest, AUtf8NameWithoutAShiftJisFormIsReplacedAndSaid) {
    // "ä" and an emoji have no Shift-JIS form.
    write_host(mail() / "NAMES.ZIP",
               raw_zip({{"\xC3\xA4\xF0\x9F\x98\x80.txt", 0x0800, 0, {}, "umlaut"}}));
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    EXPECT_EQ(run("PKUNZIP", " NAMES.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    const auto files = files_below(work());
    // Must hold before begin() is used in the next step.
    ASSERT_EQ(files.size(), 1U);
    const std::string name = files.begin()->first;
    EXPECT_EQ(name.substr(name.size() - 4), ".TXT");
    // Apart from the letters of ".TXT" only underscores may be left. How many there are is not
    // fixed.
    EXPECT_EQ(name.find_first_not_of("_.TX"), std::string::npos) << name;
    EXPECT_NE(g_console.find(" -> " + name), std::string::npos) << g_console;
}

// Counterpart of the hand-made Unix row above, with an archive from the real zip. The shell
// expands "*", so the command does not have to spell the name.
TEST_F(ZipTest, DebiansZipOnUnixWritesRawUtf8AndItBecomesShiftJis) {
    const fs::path src = m_base / "src";
    write_host(src / u8"日本.txt", text_of("nihon"));
    ASSERT_EQ(host("cd " + src.string() + " && LC_ALL=C.UTF-8 zip -q " +
                   (mail() / "U8.ZIP").string() + " *"),
              0);
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    EXPECT_EQ(run("PKUNZIP", " U8.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"日本.TXT", text_of("nihon")}}));
}

// Entries of the central directory that point at no member of their own
// (at another member's header, or where no header is) are named as failed
// members and the run fails; the members that can be read are extracted.
TEST_F(ZipTest, EntriesThatPointAtNoMemberOfTheirOwnFail) {
    // The script takes a sound archive of two members and adds two central entries copied from
    // that of a.txt. shared.txt points at offset 0, the header of a.txt, and nowhere.txt at offset
    // 3, inside that header's signature. The name, extra and comment lengths are at 28, 30 and 32
    // of an entry and the offset is at 42. The end record is rebuilt for four entries, so only the
    // two offsets are wrong.
    const fs::path maker = m_base / "make.py";
    write_host(maker,
               text_of("import io, struct, sys, zipfile\n"
                       "buf = io.BytesIO()\n"
                       "z = zipfile.ZipFile(buf, 'w')\n"
                       "z.writestr('a.txt', 'first')\n"
                       "z.writestr('keep.txt', 'second')\n"
                       "z.close()\n"
                       "data = buf.getvalue()\n"
                       "end = data.rindex(b'PK\\x05\\x06')\n"
                       "size, start = struct.unpack('<II', data[end + 12:end + 20])\n"
                       "entries, at = [], start\n"
                       "while at < start + size:\n"
                       "    n, e, c = struct.unpack('<HHH', data[at + 28:at + 34])\n"
                       "    entries.append(data[at:at + 46 + n + e + c]); at += 46 + n + e + c\n"
                       "def renamed(entry, name, offset):\n"
                       "    head = bytearray(entry[:46])\n"
                       "    struct.pack_into('<HHH', head, 28, len(name), 0, 0)\n"
                       "    struct.pack_into('<I', head, 42, offset)\n"
                       "    return bytes(head) + name\n"
                       "entries.append(renamed(entries[0], b'shared.txt', 0))\n"
                       "entries.append(renamed(entries[0], b'nowhere.txt', 3))\n"
                       "cd = b''.join(entries)\n"
                       "eocd = struct.pack('<4sHHHHIIH', b'PK\\x05\\x06', 0, 0, len(entries),\n"
                       "                   len(entries), len(cd), start, 0)\n"
                       "open(sys.argv[1], 'wb').write(data[:start] + cd + eocd)\n"));
    ASSERT_EQ(host("python3 " + maker.string() + " " + (mail() / "ODD.ZIP").string()), 0);
    m_dos->set_current_drive(3);
    m_dos->change_directory("D:\\DATA\\MAIL");
    g_console.clear();
    EXPECT_NE(run("PKUNZIP", "-dn  ODD.ZIP A:\\DATA\\WORK\\"), 0);
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"A.TXT", text_of("first")},
                                                                 {"KEEP.TXT", text_of("second")}}));
    EXPECT_NE(g_console.find(
                  "  nowhere.txt: failed (no member is where its central directory entry points)"),
              std::string::npos)
        << g_console;
    EXPECT_NE(g_console.find(
                  "  shared.txt: failed (its central directory entry points at another member)"),
              std::string::npos)
        << g_console;
}

// Each member's method and compressed size from the central directory.
std::map<std::string, std::pair<int, std::uint32_t>> central_methods(const Bytes& zip) {
    // Finds the entries by their signature, without using the end record. In an entry the method
    // is at offset 10, the compressed size at 20, the name length at 28 and the name at 46.
    // zip.at() throws when an entry is cut short, where plain indexing would read past the end.
    std::map<std::string, std::pair<int, std::uint32_t>> out;
    const std::string s(zip.begin(), zip.end());
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(zip.at(at)) |
               (static_cast<std::uint32_t>(zip.at(at + 1)) << 8);
    };
    for (std::size_t at = s.find("PK\x01\x02"); at != std::string::npos;
         at = s.find("PK\x01\x02", at + 4)) {
        const std::uint32_t compressed = u16(at + 20) | (u16(at + 22) << 16);
        out[s.substr(at + 46, u16(at + 28))] = {static_cast<int>(u16(at + 10)), compressed};
    }
    return out;
}

// Data that deflating does not shrink is stored, new or kept from the old
// archive (Debian's zip -6 deflates it all the same, 50 bytes longer); data
// it shrinks is deflated, as zip -6 deflates it (among them a member that
// deflating shrinks only by a little, and a large one decided by its
// start). All read back exactly.
TEST_F(ZipTest, MembersThatDeflatingDoesNotShrinkAreStored) {
    constexpr int kStored = 0;
    constexpr int kDeflated = 8;
    // The first 300000 bytes gain nothing from deflating, and only the 3000 zeros after them do. A
    // choice made from the start of the data alone would store this member.
    Bytes nearly = random_bytes(300000, 6);
    nearly.insert(nearly.end(), 3000, 0); // a little to gain at the very end
    const std::vector<std::pair<std::u8string, Bytes>> files = {
        {u8"NOISE.BIN", random_bytes(300000, 5)},
        {u8"NEARLY.BIN", nearly},
        {u8"TEXT.TXT", text_bytes(30000)},
        {u8"BIG.TXT", text_bytes(1200000)},
        {u8"EMPTY.DAT", {}}};
    ASSERT_EQ(compress(files), 0) << g_console;
    EXPECT_NE(g_console.find("300000 bytes  stored"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find("30000 bytes  deflated"), std::string::npos) << g_console;
    const fs::path src = m_base / "src";
    for (const auto& [name, bytes] : files) {
        write_host(src / name, bytes);
    }
    ASSERT_EQ(host("cd " + src.string() + " && zip -q -6 " + (m_base / "zip6.zip").string() +
                   " NOISE.BIN NEARLY.BIN TEXT.TXT BIG.TXT EMPTY.DAT"),
              0);
    auto theirs = central_methods(read_host(m_base / "zip6.zip"));
    auto methods = central_methods(read_host(work() / "OUT.ZIP"));
    // operator[] returns {0, 0} for a name that is not in the map, and 0 is also the method for
    // stored. Comparing the size too makes sure that the member is there.
    EXPECT_EQ(methods["NOISE.BIN"], std::make_pair(kStored, 300000U));
    EXPECT_EQ(methods["NEARLY.BIN"].first, kDeflated);
    EXPECT_LT(methods["BIG.TXT"].second, 600000U);
    // NOISE.BIN is left out because it is the one member where PKZIP is meant to differ from zip
    // -6.
    for (const char* name : {"NEARLY.BIN", "TEXT.TXT", "BIG.TXT", "EMPTY.DAT"}) {
        EXPECT_EQ(methods[name].first, theirs[name].first) << name;
    }
    // Confirms that NOISE.BIN is a real case for storing: deflated by zip, it takes more than its
    // 300000 bytes.
    EXPECT_EQ(theirs["NOISE.BIN"].first, kDeflated);
    EXPECT_GT(theirs["NOISE.BIN"].second, 300000U) << "zip -6 makes it longer";

    // Adding a file keeps the old members, each by the same rule.
    ASSERT_EQ(compress({{u8"MORE.TXT", text_bytes(5000)}}), 0) << g_console;
    // The archive has been rewritten, so its directory is read afresh. NOISE.BIN must still be
    // stored and the others deflated, although only MORE.TXT was on the list this time.
    methods = central_methods(read_host(work() / "OUT.ZIP"));
    EXPECT_EQ(methods["NOISE.BIN"], std::make_pair(kStored, 300000U));
    EXPECT_EQ(methods["NEARLY.BIN"].first, kDeflated);
    EXPECT_EQ(methods["TEXT.TXT"].first, kDeflated);
    EXPECT_EQ(methods["BIG.TXT"].first, kDeflated);
    EXPECT_EQ(methods["MORE.TXT"].first, kDeflated);
    const fs::path out = m_base / "out";
    fs::create_directories(out);
    ASSERT_EQ(host("unzip -qq -o " + (work() / "OUT.ZIP").string() + " -d " + out.string()), 0);
    // Starts with the added file and takes in the five earlier ones, so a member lost or changed
    // by the second run shows up here.
    std::map<std::string, Bytes> expected{{"MORE.TXT", text_bytes(5000)}};
    for (const auto& [name, bytes] : files) {
        expected[std::string(name.begin(), name.end())] = bytes;
    }
    EXPECT_EQ(files_below(out), expected);
}

} // namespace
} // namespace programs_test
