// LHA l/t, PKUNZIP -v/-t and UUDX -V/-T: each member's row tells what an
// extraction into the folder would do, the extraction then does exactly
// that, and neither listing nor testing writes anything.

#include "archivers/extractor.h"
#include "program_fixture.h"

#include <optional>

namespace programs_test {
namespace {

// The console row that names `member` (the rows are "size packed method
// date time  NAME  fate").
std::string row_of(const std::string& console, const std::string& member) {
    std::size_t start = 0;
    while (start < console.size()) {
        std::size_t end = console.find("\r\n", start);
        if (end == std::string::npos) {
            end = console.size();
        }
        const std::string row = console.substr(start, end - start);
        const std::size_t at = row.find("  " + member);
        const std::size_t after = at + 2 + member.size();
        if (at != std::string::npos && (after == row.size() || row.compare(after, 2, "  ") == 0)) {
            return row;
        }
        start = end + 2;
    }
    return {};
}

class ForecastTest : public ProgramTest {};

struct MemberCase {
    const char* name;           // in the archive
    Bytes data;                 // its bytes
    std::optional<Bytes> there; // a file of that name already in the folder
    const char* fate;           // what its row must say
    const char* lands;          // the file extraction writes it to; "" none
};

TEST_F(ForecastTest, ListAndTestForetellWhatExtractionDoesAndWriteNothing) {
    const Bytes big = random_bytes(300 * 1024, 7); // read as a stream, not in memory
    const std::vector<MemberCase> cases = {
        {"NEW.TXT", text_of("first"), std::nullopt, "", "NEW.TXT"},
        {"OLD.TXT", text_of("new contents"), text_of("old"), "as OLD~1.TXT (the name was taken)",
         "OLD~1.TXT"},
        {"SAME.TXT", text_of("same bytes"), text_of("same bytes"), "already there, skipped", ""},
        {"BIG.BIN", big, big, "already there, skipped", ""},
        {"DIRINFO.SYS", text_of("a list"), std::nullopt, "a name the document store keeps", ""},
        {"CON", text_of("device"), std::nullopt, "refused (", ""},
        {"longname.text", text_of("long"), std::nullopt, "as LONGNAME.TEX", "LONGNAME.TEX"},
    };
    Bytes archive;
    for (const MemberCase& c : cases) {
        add_stored(archive, c.name, c.data);
        if (c.there) {
            write_host(work() / c.name, *c.there);
        }
    }
    // A second member of a name the run gave out already.
    add_stored(archive, "NEW.TXT", text_of("second"));
    archive.push_back(0);
    write_host(mail() / "IN.LZH", archive);
    const auto before = files_below(m_store);

    for (const char* verb : {"l", "t"}) {
        g_console.clear();
        EXPECT_EQ(run("LHA", std::string(verb) + " D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"),
                  std::string(verb) == "l" ? 0 : 1)
            << g_console; // the refused device name fails a test
        EXPECT_EQ(files_below(m_store), before) << verb << " wrote something";
        for (const MemberCase& c : cases) {
            const std::string row = row_of(g_console, c.name);
            EXPECT_NE(row.find(c.fate), std::string::npos) << verb << ": " << row;
            if (std::string(c.fate).find("refused") == std::string::npos) {
                EXPECT_NE(row.find(std::to_string(c.data.size()) + " "), std::string::npos) << row;
                EXPECT_NE(row.find("-lh0-"), std::string::npos) << row;
            }
        }
        EXPECT_NE(g_console.find("as NEW~1.TXT (the name was taken)"), std::string::npos);
        EXPECT_NE(g_console.find("8 member(s)"), std::string::npos) << g_console;
        EXPECT_NE(g_console.find("4 would be extracted, 2 of them under new names, 3 skipped, "
                                 "1 refused"),
                  std::string::npos)
            << g_console;
    }
    EXPECT_NE(row_of(g_console, "NEW.TXT").find("OK"), std::string::npos) << g_console;

    run("LHA", "e D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\");
    std::map<std::string, Bytes> expected;
    for (const MemberCase& c : cases) {
        if (c.there) {
            expected[c.name] = *c.there;
        }
        if (*c.lands != '\0') {
            expected[c.lands] = c.data;
        }
    }
    expected["NEW~1.TXT"] = text_of("second");
    EXPECT_EQ(files_below(work()), expected);
}

TEST_F(ForecastTest, TestChecksTheDataOfEveryMemberAndListDoesNot) {
    Bytes archive;
    add_stored(archive, "GOOD.TXT", text_of("fine"));
    // Left out of an extraction all the same: the test still reads it.
    add_stored(archive, "DIRINFO.SYS", text_bytes(4000));
    archive.push_back(0);
    archive[archive.size() - 100] ^= 0x20;
    write_host(mail() / "BAD.LZH", archive);
    EXPECT_EQ(run("LHA", "l D:\\DATA\\MAIL\\BAD.LZH A:\\DATA\\WORK\\"), 0) << g_console;
    g_console.clear();
    EXPECT_EQ(run("LHA", "t D:\\DATA\\MAIL\\BAD.LZH A:\\DATA\\WORK\\"), 1) << g_console;
    EXPECT_NE(row_of(g_console, "GOOD.TXT").find("OK"), std::string::npos) << g_console;
    EXPECT_NE(row_of(g_console, "DIRINFO.SYS").find("failed"), std::string::npos) << g_console;
    EXPECT_NE(g_console.find("2 member(s) tested, 1 bad"), std::string::npos) << g_console;
}

TEST_F(ForecastTest, ZipMembersShowTheirMethodAndPackedSize) {
    write_host(m_base / "in" / "TEXT.TXT", text_bytes(20000));
    write_host(m_base / "in" / "RAND.BIN", random_bytes(3000, 3));
    ASSERT_EQ(host("cd " + (m_base / "in").string() + " && zip -q -9 " +
                   (m_base / "a.zip").string() + " TEXT.TXT && zip -q -0 " +
                   (m_base / "a.zip").string() + " RAND.BIN"),
              0);
    write_host(mail() / "A.ZIP", read_host(m_base / "a.zip"));
    write_host(work() / "RAND.BIN", random_bytes(3000, 3));
    const auto before = files_below(m_store);
    EXPECT_EQ(run("PKUNZIP", "-v D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(files_below(m_store), before);
    const std::string text = row_of(g_console, "TEXT.TXT");
    EXPECT_NE(text.find("    20000 "), std::string::npos) << text;
    EXPECT_NE(text.find("deflate"), std::string::npos) << text;
    const std::string rand = row_of(g_console, "RAND.BIN");
    EXPECT_NE(rand.find("     3000      3000 stored"), std::string::npos) << rand;
    EXPECT_NE(rand.find("already there, skipped"), std::string::npos) << rand;

    // A flipped byte in the stored member's data: its CRC no longer fits.
    Bytes zip = read_host(m_base / "a.zip");
    const Bytes rand_bytes = random_bytes(3000, 3);
    const auto at = std::search(zip.begin(), zip.end(), rand_bytes.begin(), rand_bytes.end());
    ASSERT_NE(at, zip.end());
    *(at + 1500) ^= 0x01;
    write_host(mail() / "A.ZIP", zip);
    g_console.clear();
    EXPECT_EQ(run("PKUNZIP", "-t D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 1) << g_console;
    EXPECT_NE(row_of(g_console, "RAND.BIN").find("failed"), std::string::npos) << g_console;
    EXPECT_NE(row_of(g_console, "TEXT.TXT").find("OK"), std::string::npos) << g_console;
}

TEST_F(ForecastTest, UudxListsTheEncodedFiles) {
    write_host(m_base / "note.txt", text_of("hello\r\n"));
    ASSERT_EQ(host("cd " + m_base.string() + " && uuencode note.txt NOTE.TXT > " +
                   (mail() / "N.UUE").string()),
              0);
    write_host(work() / "NOTE.TXT", text_of("other"));
    const auto before = files_below(m_store);
    EXPECT_EQ(run("UUDX", "-V A:\\DATA\\WORK D:\\DATA\\MAIL\\N.UUE"), 0) << g_console;
    EXPECT_EQ(files_below(m_store), before);
    const std::string row = row_of(g_console, "NOTE.TXT");
    EXPECT_NE(row.find("        7         ? uuencode"), std::string::npos) << row;
    EXPECT_NE(row.find("as NOTE~1.TXT (the name was taken)"), std::string::npos) << row;
}

} // namespace
} // namespace programs_test
