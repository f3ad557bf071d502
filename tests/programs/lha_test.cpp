/*
 * Runs the LHA program on files in a drive store kept in host folders and judges the archives from
 * outside, by unpacking them with other tools or by looking at their bytes. put_samples lays the
 * input on drive D: and hands back its DOS paths, compress turns such paths into a work file and
 * runs the program, and the test then reads the archive through the host path of the same folder.
 * The input has to be there before the run, which passing put_samples as an argument of compress
 * ensures.
 */
#include "program_fixture.h"

namespace programs_test {
namespace {

// The DOS spelling of the file that compress writes below m_store; the two have to name the same
// file, or the run reads something else.
const char* const kWorkFile = "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$";

struct HostFile {
    std::u8string name; // host (UTF-8) name; DOS sees it in Shift-JIS
    Bytes bytes;
};

// BIG.LOG is 700000 bytes of text followed by 500000 of noise, 1200000 in all against the 1048576
// of a MiB, so one member holds both kinds of data.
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
        // With the default options the first line is "a -a1r2x1 ", the second is the archive, and
        // each further line is one file.
        std::string work = "a " + options + " \r\n" + archive + "\r\n";
        for (const auto& f : dos_files) {
            work += f + "\r\n";
        }
        write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(work));
        return run("LHA", "", kWorkFile);
    }

    // The same file gets two names: UTF-8 in the host folder and Shift-JIS in the DOS path. The
    // paths come back in the order of the input.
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
    // One folder per tool, so that a file one of them fails to unpack can't be covered by
    // another's; the cd in the commands needs the folder to exist.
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
                // toupper is defined only for unsigned char values and EOF, so a name byte above
                // 0x7F must not go in as a negative char.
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
    // Noise takes about its full 30000 bytes, so staying below 45000 leaves the text and the
    // headers less than 15000: the text must shrink to under half.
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

TEST_F(LhaTest, PrintsOneFoldableRowPerFileAndASummary) {
    ASSERT_EQ(compress("A:\\DATA\\WORK\\ROWS.LZH",
                       put_samples({{u8"A.TXT", text_bytes(100000)}, {u8"B.TXT", text_bytes(10)}})),
              0);
    // Rows are split at each CR: progress rows begin with F, the row that
    // ends a file with "=", the summary with a blank.
    std::vector<std::string> rows;
    std::string row;
    for (const char c : g_console) {
        // A CR completes a row and a line feed is dropped, so CR LF leaves no line feed at the
        // start of the next row. Text after the last CR is in no row.
        if (c == '\r') {
            rows.push_back(row);
            row.clear();
        } else if (c != '\n') {
            row += c;
        }
    }
    // Two rows that end a file, the summary and at least one progress row make 4.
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
    // KEEP.TXT isn't named in this second work file, so it can be in the result only if the
    // members of the first archive were carried over.
    ASSERT_EQ(compress("A:\\DATA\\WORK\\ADD.LZH", put_samples({{u8"NEW.TXT", text_of("newer")}})),
              0);
    const fs::path out = m_base / "x";
    fs::create_directories(out);
    ASSERT_EQ(host("cd " + out.string() + " && bsdtar -xf " + (work() / "ADD.LZH").string()), 0);
    EXPECT_EQ(files_below(out), (std::map<std::string, Bytes>{{"KEEP.TXT", text_of("kept")},
                                                              {"NEW.TXT", text_of("newer")}}));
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
    // Filled after the samples are written; they and the work file lie on D:, so it is the archive
    // on A: that meets the full drive. Random bytes keep the archive from packing down to a small
    // size.
    m_dos->fill_drive('A', 2);
    EXPECT_NE(compress("A:\\DATA\\WORK\\FULL.LZH", dos), 0);
    EXPECT_TRUE(files_below(work()).empty());
}

} // namespace
} // namespace programs_test
