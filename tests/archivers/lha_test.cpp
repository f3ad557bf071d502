#include "lh5/crc16.h"
#include "lh5/encoder.h"
#include "lh5/header.h"
#include "program_fixture.h"

#include <algorithm>

namespace programs_test {
namespace {

const char* const kWorkFile = "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$";

struct HostFile {
    std::u8string name; // host (UTF-8) name; DOS sees it in Shift-JIS
    Bytes bytes;
};

std::vector<HostFile> sample_files() {
    Bytes mixed = text_bytes(700000);
    const Bytes noise = random_bytes(500000, 3);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    return {
        {u8"TEXT.TXT", text_bytes(12000)},
        {u8"BINARY.BIN", random_bytes(50000, 1)},
        {u8"EMPTY.DAT", {}},
        {u8"BIG.LOG", mixed}, // over 1 MiB
        // Second bytes 0x5C (ソ 83 5C, 表 95 5C) and a capital letter (ア 83 41).
        {u8"ソ表ア.TXT", text_of("shift-jis name")},
    };
}

class LhaTest : public ProgramTest {
protected:
    // Writes the work file as the tool does and runs "LHA.EXE < work file".
    int compress(const std::string& archive, const std::vector<std::string>& dos_files,
                 const std::string& options = "-a1r2x1") {
        std::string work = "a " + options + " \r\n" + archive + "\r\n";
        for (const auto& f : dos_files) {
            work += f + "\r\n";
        }
        write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(work));
        return run("LHA", "", kWorkFile);
    }

    // Extracts `archive` with lhasa (which checks every CRC) into a fresh
    // folder; the files it gives, names in upper case.
    std::map<std::string, Bytes> lhasa_extract(const fs::path& archive) {
        const fs::path out = m_base / ("lhasa" + std::to_string(++m_extractions));
        fs::create_directories(out);
        EXPECT_EQ(
            host("cd " + out.string() + " && lhasa xq " + archive.string() + " >/dev/null 2>&1"),
            0);
        std::map<std::string, Bytes> got;
        for (auto& [name, bytes] : files_below(out)) {
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            got[upper] = std::move(bytes);
        }
        return got;
    }

    unsigned m_extractions = 0;

    std::vector<std::string> put_samples(const std::vector<HostFile>& files) {
        std::vector<std::string> dos;
        for (const auto& f : files) {
            write_host(mail() / f.name, f.bytes);
            dos.push_back("D:\\DATA\\MAIL\\" + platform::to_sjis(f.name));
        }
        return dos;
    }
};

TEST_F(LhaTest, ArchivesAreReadExactlyByLhasaBsdtarAnd7z) {
    const auto files = sample_files();
    ASSERT_EQ(compress("A:\\DATA\\WORK\\OUT.LZH", put_samples(files)), 0) << g_console;
    const fs::path archive = work() / "OUT.LZH";
    ASSERT_TRUE(fs::exists(archive));
    const std::string a = archive.string();

    EXPECT_EQ(host("lhasa tq " + a + " >/dev/null 2>&1"), 0);
    const fs::path by_bsdtar = m_base / "bsdtar";
    const fs::path by_7z = m_base / "7z";
    const fs::path by_lhasa = m_base / "lhasa";
    for (const auto& d : {by_bsdtar, by_7z, by_lhasa}) {
        fs::create_directories(d);
    }
    ASSERT_EQ(host("cd " + by_bsdtar.string() +
                   " && LC_ALL=C.UTF-8 bsdtar --options hdrcharset=CP932 -xf " + a),
              0);
    ASSERT_EQ(host("7z x -y -o" + by_7z.string() + " " + a + " >/dev/null"), 0);
    ASSERT_EQ(host("cd " + by_lhasa.string() + " && lhasa xq " + a + " >/dev/null 2>&1"), 0);

    std::map<std::string, Bytes> expected;
    for (const auto& f : files) {
        expected[std::string(f.name.begin(), f.name.end())] = f.bytes;
    }
    // bsdtar with the CP932 header charset keeps the Shift-JIS names exact.
    EXPECT_EQ(files_below(by_bsdtar), expected);
    // 7z and lhasa are asked for the contents (they spell such names their
    // own way, lhasa in lower case).
    for (const auto& judge : {by_7z, by_lhasa}) {
        SCOPED_TRACE(judge.string());
        std::map<std::string, Bytes> got;
        for (auto& [name, bytes] : files_below(judge)) {
            std::string upper = name;
            for (auto& c : upper) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            got[upper] = bytes;
        }
        for (const auto& f : files) {
            if (f.name.find(u8"ソ") == std::u8string::npos) {
                const std::string n(f.name.begin(), f.name.end());
                EXPECT_EQ(got[n], f.bytes) << n;
            }
        }
    }
}

TEST_F(LhaTest, StoresWhatDoesNotCompressAndCompressesTheRest) {
    ASSERT_EQ(
        compress("A:\\DATA\\WORK\\MIX.LZH", put_samples({{u8"NOISE.BIN", random_bytes(30000, 9)},
                                                         {u8"PLAIN.TXT", text_bytes(30000)}})),
        0);
    const Bytes archive = read_host(work() / "MIX.LZH");
    const std::string s(archive.begin(), archive.end());
    EXPECT_NE(s.find("-lh0-"), std::string::npos);
    EXPECT_NE(s.find("-lh5-"), std::string::npos);
    EXPECT_LT(archive.size(), 30000U + 30000U / 2);
}

TEST_F(LhaTest, LevelOneHeadersOnRequest) {
    ASSERT_EQ(
        compress("A:\\DATA\\WORK\\H1.LZH", put_samples({{u8"ONE.TXT", text_bytes(5000)}}), "-h1"),
        0);
    const Bytes archive = read_host(work() / "H1.LZH");
    ASSERT_GT(archive.size(), 21U);
    EXPECT_EQ(archive[20], 1); // the header level byte
    EXPECT_EQ(host("lhasa tq " + (work() / "H1.LZH").string() + " >/dev/null 2>&1"), 0);
}

// The coding switches: the method in each member's header, the data exact
// through lhasa, bsdtar and 7z, and the smallest -lh5- below the quick one.
TEST_F(LhaTest, CodesByTheMethodAndParseSwitches) {
    const std::vector<HostFile> files = {{u8"TEXT.TXT", text_bytes(60000)},
                                         {u8"SMALL.TXT", text_of("a short one, a short one")}};
    struct Case {
        const char* options;
        const char* method;
    };
    const Case cases[] = {
        {"-a1r2x1", "-lh5-"},     {"-a1r2x1 -M5", "-lh5-"}, {"-a1r2x1 -S", "-lh5-"},
        {"-a1r2x1 /m6", "-lh6-"}, {"-a1r2x1 -M7", "-lh7-"}, {"-M7 -S -M6", "-lh6-"},
    };
    const auto dos_files = put_samples(files);
    std::size_t quick = 0;
    std::size_t smallest = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(compress("A:\\DATA\\WORK\\M.LZH", dos_files, c.options), 0) << g_console;
        const fs::path archive = work() / "M.LZH";
        const Bytes bytes = read_host(archive);
        const std::string s(bytes.begin(), bytes.end());
        EXPECT_NE(s.find(c.method), std::string::npos);
        for (const char* other : {"-lh5-", "-lh6-", "-lh7-"}) {
            if (std::string_view(other) != c.method) {
                EXPECT_EQ(s.find(other), std::string::npos) << other;
            }
        }
        const std::string a = archive.string();
        EXPECT_EQ(host("lhasa tq " + a + " >/dev/null 2>&1"), 0);
        for (const std::string& reader :
             {"bsdtar -xOf " + a + " TEXT.TXT", "7z e -so " + a + " TEXT.TXT 2>/dev/null"}) {
            SCOPED_TRACE(reader);
            const fs::path out = m_base / "text.out";
            ASSERT_EQ(host(reader + " > " + out.string()), 0);
            EXPECT_EQ(read_host(out), files[0].bytes);
        }
        if (std::string_view(c.options) == "-a1r2x1") {
            quick = bytes.size();
        } else if (std::string_view(c.options) == "-a1r2x1 -S") {
            smallest = bytes.size();
        }
        fs::remove(archive);
    }
    EXPECT_LT(smallest, quick);
}

TEST_F(LhaTest, PrintsOneFoldableRowPerFileAndASummary) {
    ASSERT_EQ(compress("A:\\DATA\\WORK\\ROWS.LZH",
                       put_samples({{u8"A.TXT", text_bytes(100000)}, {u8"B.TXT", text_bytes(10)}})),
              0);
    // Rows are split at each CR: progress rows begin with F, the row that
    // ends a file with "=", the summary with a blank.
    std::vector<std::string> rows;
    std::string row;
    for (const char c : g_console) {
        if (c == '\r') {
            rows.push_back(row);
            row.clear();
        } else if (c != '\n') {
            row += c;
        }
    }
    ASSERT_GE(rows.size(), 4U) << g_console;
    EXPECT_EQ(rows.front().substr(0, 7), "F A.TXT");
    unsigned finished = 0;
    for (const auto& r : rows) {
        ASSERT_FALSE(r.empty());
        EXPECT_TRUE(r[0] == 'F' || r[0] == '=' || r[0] == ' ') << r;
        finished += r[0] == '=' ? 1U : 0U;
    }
    EXPECT_EQ(finished, 2U);
    EXPECT_NE(rows.back().find("2 file(s)"), std::string::npos) << rows.back();
}

TEST_F(LhaTest, AddingToAnArchiveKeepsTheOtherMembers) {
    ASSERT_EQ(compress("A:\\DATA\\WORK\\ADD.LZH", put_samples({{u8"KEEP.TXT", text_of("kept")},
                                                               {u8"NEW.TXT", text_of("old")}})),
              0);
    ASSERT_EQ(compress("A:\\DATA\\WORK\\ADD.LZH", put_samples({{u8"NEW.TXT", text_of("newer")}})),
              0);
    const fs::path out = m_base / "x";
    fs::create_directories(out);
    ASSERT_EQ(host("cd " + out.string() + " && bsdtar -xf " + (work() / "ADD.LZH").string()), 0);
    EXPECT_EQ(files_below(out), (std::map<std::string, Bytes>{{"KEEP.TXT", text_of("kept")},
                                                              {"NEW.TXT", text_of("newer")}}));
}

// A level 0 member, stored, as the oldest makers wrote it: header size,
// checksum, method, sizes, DOS time, attribute, level, name, CRC.
Bytes level0_member(const std::string& name, const Bytes& data) {
    Bytes h{0, 0, '-', 'l', 'h', '0', '-'};
    for (int i = 0; i < 2; ++i) {
        const auto n = static_cast<std::uint32_t>(data.size());
        h.insert(h.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)});
    }
    h.insert(h.end(),
             {0x00, 0x60, 0x94, 0x59, 0x20, 0x00}); // 20 Dec 2024 12:00, archive bit, level 0
    h.push_back(static_cast<std::uint8_t>(name.size()));
    h.insert(h.end(), name.begin(), name.end());
    const std::uint16_t crc = lh5::crc16(data);
    h.insert(h.end(), {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)});
    h[0] = static_cast<std::uint8_t>(h.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) {
        sum += h[i];
    }
    h[1] = static_cast<std::uint8_t>(sum);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// A -lh5- member of `data` whose header (of `level`) claims `claimed_size`
// original bytes.
Bytes lh5_member(const std::string& name, const Bytes& data, std::uint32_t claimed_size,
                 std::uint8_t level = 2) {
    Bytes packed;
    EXPECT_TRUE(lh5::encode(data, packed));
    lh5::MemberHeader h;
    h.packed_size = static_cast<std::uint32_t>(packed.size());
    h.original_size = claimed_size;
    h.crc = lh5::crc16(data);
    h.unix_time = 1700000000;
    h.dos_time = 0x6000;
    h.dos_date = 0x5994;
    h.level = level;
    h.name = name;
    Bytes out;
    EXPECT_TRUE(lh5::encode_header(h, out));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// Adding to an archive copies the members it keeps as they are stored, header
// and data, whatever their level and maker; nothing of them is decoded.
TEST_F(LhaTest, AddingCopiesTheKeptMembersByteForByte) {
    const Bytes jlha =
        read_host(fs::path(ZORVELT_SOURCE_DIR) / "tests/archivers/fixtures/jlha/JLHA.LZH");
    const Bytes old_text = text_bytes(1700);
    struct Row {
        const char* what;
        Bytes members; // without the end of the archive
        std::map<std::string, Bytes> expected;
    };
    const std::vector<Row> rows = {
        {"level 2 members of another maker",
         Bytes(jlha.begin(), jlha.end() - 1),
         {{"README.TXT",
           read_host(fs::path(ZORVELT_SOURCE_DIR) / "tests/archivers/fixtures/jlha/README.TXT")},
          {"DATA.BIN",
           read_host(fs::path(ZORVELT_SOURCE_DIR) / "tests/archivers/fixtures/jlha/DATA.BIN")}}},
        {"a level 0 member",
         level0_member("OLD.TXT", text_of("old")),
         {{"OLD.TXT", text_of("old")}}},
        {"a level 1 member",
         lh5_member("ONE.TXT", text_of("level one"), 9, 1),
         {{"ONE.TXT", text_of("level one")}}},
        {"a member in a folder",
         lh5_member("SUB/IN.TXT", text_of("in a folder"), 11),
         {{"SUB/IN.TXT", text_of("in a folder")}}},
        // Decoding this one to add to the archive would need 4 GiB.
        {"a member claiming 4 GiB", lh5_member("HUGE.TXT", old_text, 0xFFFFFFFFU), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(jlha.back(), 0); // the end of the archive
        Bytes archive = row.members;
        archive.push_back(0);
        write_host(work() / "OLD.LZH", archive);
        ASSERT_EQ(
            compress("A:\\DATA\\WORK\\OLD.LZH", put_samples({{u8"NEW.TXT", text_bytes(3000)}})), 0)
            << g_console;
        const Bytes after = read_host(work() / "OLD.LZH");
        ASSERT_GT(after.size(), row.members.size());
        EXPECT_TRUE(std::equal(row.members.begin(), row.members.end(), after.begin()));
        if (row.expected.empty()) {
            // The lying member cannot come out; the new one must (lhasa
            // names members of DOS makers in lower case).
            const fs::path out = m_base / "one.txt";
            ASSERT_EQ(host("lhasa pq " + (work() / "OLD.LZH").string() + " new.txt > " +
                           out.string() + " 2>/dev/null; true"),
                      0);
            EXPECT_EQ(read_host(out), text_bytes(3000));
            continue;
        }
        auto expected = row.expected;
        expected["NEW.TXT"] = text_bytes(3000);
        EXPECT_EQ(lhasa_extract(work() / "OLD.LZH"), expected);
    }
}

TEST_F(LhaTest, ADamagedArchiveIsLeftAsItIs) {
    const Bytes member = level0_member("OLD.TXT", text_bytes(500));
    const std::vector<std::pair<const char*, Bytes>> rows = {
        {"data cut short", Bytes(member.begin(), member.end() - 10)},
        {"header cut short", Bytes(member.begin(), member.begin() + 12)},
        {"an unknown header level",
         [&] {
             Bytes b = member;
             b[20] = 7;
             b.push_back(0);
             return b;
         }()},
        {"a level 0 header checksum that does not match",
         [&] {
             Bytes b = member;
             b[1] ^= 0x55;
             b.push_back(0);
             return b;
         }()},
        {"a level 2 header CRC that does not match",
         [&] {
             Bytes b = lh5_member("OLD.TXT", text_bytes(500), 500);
             b[15] ^= 0x01; // in the time stamp, which the header CRC covers
             b.push_back(0);
             return b;
         }()},
    };
    for (const auto& [what, bytes] : rows) {
        SCOPED_TRACE(what);
        write_host(work() / "BAD.LZH", bytes);
        g_console.clear();
        EXPECT_NE(compress("A:\\DATA\\WORK\\BAD.LZH", put_samples({{u8"NEW.TXT", text_of("new")}})),
                  0);
        EXPECT_NE(g_console.find("left as it is"), std::string::npos) << g_console;
        EXPECT_EQ(read_host(work() / "BAD.LZH"), bytes);
        EXPECT_EQ(files_below(work()).size(), 1U); // no temporary file either
    }
}

// Random data is stored: when samples of a large file do not compress, and
// when a smaller one is compressed and does not shrink. Either way the
// header written after the data gives the right sizes and CRC.
TEST_F(LhaTest, IncompressibleFilesAreStoredExactly) {
    const std::vector<HostFile> files = {
        {u8"SMALL.BIN", random_bytes(300000, 21)},
        {u8"LARGE.BIN", random_bytes(3U << 20, 22)},
        {u8"TEXT.TXT", text_bytes(2U << 20)}, // longer than the compressor's buffer
    };
    for (const char* level : {"-h1", "-a1r2x1"}) {
        SCOPED_TRACE(level);
        fs::remove(work() / "RND.LZH");
        ASSERT_EQ(compress("A:\\DATA\\WORK\\RND.LZH", put_samples(files), level), 0) << g_console;
        const Bytes archive = read_host(work() / "RND.LZH");
        const std::string s(archive.begin(), archive.end());
        std::size_t stored = 0;
        for (std::size_t at = s.find("-lh0-"); at != std::string::npos;
             at = s.find("-lh0-", at + 1)) {
            ++stored;
        }
        EXPECT_EQ(stored, 2U);
        EXPECT_LT(archive.size(), 300000U + (3U << 20) + (2U << 20) / 10);
        std::map<std::string, Bytes> expected;
        for (const auto& f : files) {
            expected[std::string(f.name.begin(), f.name.end())] = f.bytes;
        }
        EXPECT_EQ(lhasa_extract(work() / "RND.LZH"), expected);
    }
}

TEST_F(LhaTest, AWildcardNeverPutsTheArchiveIntoItself) {
    put_samples({{u8"ONE.TXT", text_of("one")}, {u8"TWO.TXT", text_of("two")}});
    const std::string tail = "a D:\\DATA\\MAIL\\SELF.LZH D:\\DATA\\MAIL\\*.*";
    ASSERT_EQ(run("LHA", tail), 0) << g_console;
    ASSERT_EQ(run("LHA", tail), 0) << g_console; // now SELF.LZH matches the wildcard too
    const fs::path out = m_base / "x";
    fs::create_directories(out);
    ASSERT_EQ(host("cd " + out.string() + " && bsdtar -xf " + (mail() / "SELF.LZH").string()), 0);
    EXPECT_EQ(files_below(out), (std::map<std::string, Bytes>{{"ONE.TXT", text_of("one")},
                                                              {"TWO.TXT", text_of("two")}}));
}

TEST_F(LhaTest, NothingToAddWritesNoArchive) {
    EXPECT_NE(compress("A:\\DATA\\WORK\\NONE.LZH", {"D:\\DATA\\MAIL\\GONE.TXT"}), 0);
    EXPECT_TRUE(files_below(work()).empty());
}

TEST_F(LhaTest, AFullDiskLeavesNoArchiveBehind) {
    const auto dos = put_samples({{u8"NOISE.BIN", random_bytes(400000, 5)}});
    m_dos->fill_drive('A', 2);
    EXPECT_NE(compress("A:\\DATA\\WORK\\FULL.LZH", dos), 0);
    EXPECT_TRUE(files_below(work()).empty());
}

} // namespace
} // namespace programs_test
