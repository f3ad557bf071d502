/*
 * Runs UUEX and UUDX through ProgramTest and judges them from the host side: text encoded by UUEX
 * goes through Debian's uudecode, while UUDX is fed text from uuencode or lines written by hand.
 * Inputs are placed under mail(), the programs get the same files as DOS paths, and decoded
 * results are compared as full maps of names to bytes, so a surplus file fails as surely as a
 * missing one. Messages are looked up in g_console, which several runs share.
 */
#include "program_fixture.h"

namespace programs_test {
namespace {

TEST_F(ProgramTest, UuexOutputDecodesWithDebiansUudecode) {
    const Bytes data = random_bytes(100000, 6);
    write_host(mail() / "PHOTO.JPG", data);
    ASSERT_EQ(run("UUEX", " D:\\DATA\\MAIL\\PHOTO.JPG", "", "A:\\DATA\\WORK\\PHOTO.UEX"), 0);
    const fs::path out = m_base / "decoded";
    fs::create_directories(out);
    // uudecode writes to the name in the begin line, relative to the current folder, so it is
    // started inside the empty folder that is then compared.
    ASSERT_EQ(host("cd " + out.string() + " && uudecode " + (work() / "PHOTO.UEX").string()), 0);
    EXPECT_EQ(files_below(out), (std::map<std::string, Bytes>{{"PHOTO.JPG", data}}));
}

TEST_F(ProgramTest, UudxDecodesDebiansUuencodeUnderTheLastElementOfTheName) {
    struct Row {
        const char* begin_name;
        const char* dos_name;
    };
    // Debian's uudecode would write "../x" one folder up; ours stays inside.
    const Row rows[] = {{"report.doc", "REPORT.DOC"},
                        {"../escape.txt", "ESCAPE.TXT"},
                        {"/etc/absolute", "ABSOLUTE"},
                        {"dir\\\\win.txt", "WIN.TXT"}};
    const Bytes data = random_bytes(20000, 7);
    write_host(m_base / "in.bin", data);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.begin_name);
        // Each row needs an empty target, or the file of the row before would break the exact
        // comparison below.
        fs::remove_all(work());
        fs::create_directories(work());
        // The single quotes keep the shell from touching the name, so the last row reaches the
        // begin line with both of its backslashes.
        ASSERT_EQ(host("uuencode " + (m_base / "in.bin").string() + " '" + r.begin_name + "' > " +
                       (mail() / "IN.UEX").string()),
                  0);
        EXPECT_EQ(run("UUDX", "-O   A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UEX"), 0) << g_console;
        EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{r.dos_name, data}}));
        EXPECT_TRUE(files_below(m_base / "outside").empty());
    }
}

TEST_F(ProgramTest, UudxRefusesDevicesAndCutShortFiles) {
    // The first two texts are complete and fail only by their device name, with or without an
    // extension and in either case. The third has a plain name, but its data line is followed by
    // neither the zero-length line nor "end".
    const char* const texts[] = {
        "begin 644 CON\n#86)C\n`\nend\n",
        "begin 644 lpt1.txt\n#86)C\n`\nend\n",
        "begin 644 CUT.TXT\nM86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C86)C\n",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        write_host(mail() / "IN.UEX", text_of(t));
        EXPECT_NE(run("UUDX", "-O   A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UEX"), 0);
        EXPECT_TRUE(files_below(work()).empty());
    }
}

// A damaged file names its line; a member that cannot be written says which
// step failed, never a full disk it did not meet.
TEST_F(ProgramTest, UudxSaysWhatFailed) {
    // In the first row "M" (77 - 32) announces 45 bytes, which take 60 characters, but four
    // follow. In the second, one of the three spaces after the mode separates; the other two
    // belong to the name, become "__", and the base is cut to eight characters: "__SPACED".
    const struct {
        const char* text;
        const char* says;
    } rows[] = {
        {"begin 644 A.TXT\nM86)C\n`\nend\n", "damaged line 2; nothing written"},
        {"begin  0777   SPACED NAME.TXT\n#86)C\n`\nend\n", "  SPACED NAME.TXT -> __SPACED.TXT"},
        {"begin 644 \x85\x40.TXT\n#86)C\n`\nend\n", "cannot create A:\\DATA\\WORK\\"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        write_host(mail() / "IN.UEX", text_of(r.text));
        // The exit status is not checked here; the rows are judged by the console and the folder
        // alone.
        run("UUDX", "-O   A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UEX");
        EXPECT_NE(g_console.find(r.says), std::string::npos) << g_console;
        EXPECT_EQ(g_console.find("disk full"), std::string::npos) << g_console;
        // Whatever the outcome of the row, no file with "^WZV" in its name may be left behind.
        for (const auto& [name, bytes] : files_below(work())) {
            EXPECT_EQ(name.find("^WZV"), std::string::npos) << name;
        }
    }
}

// A name written in UTF-8 on Linux lands under its Shift-JIS form, in the
// classic form and in base64 ("uuencode -m"); one that Shift-JIS cannot
// write is skipped and named.
TEST_F(ProgramTest, UudxReadsUtf8NamesAndBase64) {
    struct Row {
        const char* options;
        const char* begin_name;
        const char* host_name; // empty: skipped
        int status;
    };
    const Row rows[] = {
        {"", "報告.TXT", "報告.TXT", 0},     {"-m", "報告.TXT", "報告.TXT", 0},
        {"-m", "notes.txt", "NOTES.TXT", 0}, {"", "가나.TXT", "", 1},
        {"-m", "가나.TXT", "", 1},
    };
    const Bytes data = random_bytes(5000, 8);
    write_host(m_base / "in.bin", data);
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.options) + " " + r.begin_name);
        fs::remove_all(work());
        fs::create_directories(work());
        g_console.clear();
        ASSERT_EQ(host("uuencode " + std::string(r.options) + " " + (m_base / "in.bin").string() +
                       " '" + r.begin_name + "' > " + (mail() / "IN.UEX").string()),
                  0);
        EXPECT_EQ(run("UUDX", "-O   A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UEX"), r.status) << g_console;
        if (*r.host_name != '\0') {
            EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{r.host_name, data}}));
        } else {
            EXPECT_TRUE(files_below(work()).empty());
            EXPECT_NE(g_console.find(": skipped (the name has no Shift-JIS form)"),
                      std::string::npos)
                << g_console;
        }
    }
    // A base64 line that is no base64 names its line.
    g_console.clear();
    write_host(mail() / "IN.UEX", text_of("begin-base64 644 A.TXT\nYWJj\nYW*j\n====\n"));
    EXPECT_NE(run("UUDX", "-O   A:\\DATA\\WORK D:\\DATA\\MAIL\\IN.UEX"), 0);
    EXPECT_NE(g_console.find("damaged line 3; nothing written"), std::string::npos) << g_console;
}

} // namespace
} // namespace programs_test
