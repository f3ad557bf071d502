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
    // Rows end in CRLF. A last row without one still counts, as its end is taken to be the
    // console's end, and the step past it then ends the loop.
    std::size_t start = 0;
    while (start < console.size()) {
        std::size_t end = console.find("\r\n", start);
        if (end == std::string::npos) {
            end = console.size();
        }
        const std::string row = console.substr(start, end - start);
        // The two blanks belong to the match: they mark a column, so a name after a single blank,
        // as in "as OLD~1.TXT", is not taken for the row's own member.
        const std::size_t at = row.find("  " + member);
        // When nothing was found, `at` is npos and this sum wraps round to a meaningless small
        // number. The test of `at` has to stay first in the condition below, so that the sum is
        // not used then.
        const std::size_t after = at + 2 + member.size();
        // The name must end the row or be followed by two blanks, else "CON" would also match a
        // row for "CONTRL.FIL". The first such row wins, so a caller that wants a later member of
        // the same name has to search the whole console.
        if (at != std::string::npos && (after == row.size() || row.compare(after, 2, "  ") == 0)) {
            return row;
        }
        start = end + 2;
    }
    // An empty row makes a search for any non-empty text fail, so a missing member shows up as a
    // failed expectation.
    return {};
}

class ForecastTest : public ProgramTest {};

// One member with its expected forecast and outcome. The same table builds the archive, checks the
// rows and gives the files expected after the extraction, so a new case also changes the counts in
// the summaries below.
struct MemberCase {
    const char* name;           // in the archive
    Bytes data;                 // its bytes
    // Written to the folder before the run and expected there unchanged after it; nullopt writes
    // nothing.
    std::optional<Bytes> there; // a file of that name already in the folder
    // Looked for as a part of the row: "refused (" leaves the reason open, and "" matches any row,
    // even an empty one.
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
        // Members are stored uncompressed, which is why the rows are expected to show "-lh0-".
        add_stored(archive, c.name, c.data);
        if (c.there) {
            write_host(work() / c.name, *c.there);
        }
    }
    // A second member of a name the run gave out already; then the bytes of
    // members the run wrote, under their names: extraction finds them there.
    add_stored(archive, "NEW.TXT", text_of("second"));
    // These bytes match the first NEW.TXT, not the second, so the row must say "already there"
    // with no other name. The OLD.TXT after it matches what went to OLD~1.TXT, so its row must
    // give that name.
    add_stored(archive, "NEW.TXT", text_of("first"));
    add_stored(archive, "OLD.TXT", text_of("new contents"));
    // A zero byte where the next header would begin marks the end of an LHA archive.
    archive.push_back(0);
    write_host(mail() / "IN.LZH", archive);
    // Taken once the archive and the folder's files are in place, so any later difference comes
    // from the listing or the test.
    const auto before = files_below(m_store);

    for (const char* verb : {"l", "t"}) {
        // An emptied console keeps the output of "l" from meeting the expectations for "t".
        g_console.clear();
        EXPECT_EQ(run("LHA", std::string(verb) + " D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\"),
                  std::string(verb) == "l" ? 0 : 1)
            << g_console; // the refused device name fails a test
        EXPECT_EQ(files_below(m_store), before) << verb << " wrote something";
        for (const MemberCase& c : cases) {
            const std::string row = row_of(g_console, c.name);
            EXPECT_NE(row.find(c.fate), std::string::npos) << verb << ": " << row;
            // A refused member's row is held only to its fate; size and method are checked for the
            // others.
            if (std::string(c.fate).find("refused") == std::string::npos) {
                EXPECT_NE(row.find(std::to_string(c.data.size()) + " "), std::string::npos) << row;
                EXPECT_NE(row.find("-lh0-"), std::string::npos) << row;
            }
        }
        // Only the test has read the data, so only its rows put a verdict before the fate:
        // "NEW.TXT  OK, already there, skipped" against "NEW.TXT  already there, skipped".
        const std::string ok = std::string(verb) == "t" ? "OK, " : "";
        // The repeated names are looked up in the whole console, because row_of would return the
        // first NEW.TXT or OLD.TXT row.
        EXPECT_NE(g_console.find("as NEW~1.TXT (the name was taken)"), std::string::npos);
        EXPECT_NE(g_console.find("NEW.TXT  " + ok + "already there, skipped"), std::string::npos)
            << g_console;
        EXPECT_NE(g_console.find("OLD.TXT  " + ok + "already there as OLD~1.TXT, skipped"),
                  std::string::npos)
            << g_console;
        EXPECT_NE(g_console.find("10 member(s)"), std::string::npos) << g_console;
        // The ten members add up as follows. Extracted are NEW.TXT, OLD.TXT, longname.text and the
        // second NEW.TXT. Skipped are SAME.TXT, BIG.BIN, DIRINFO.SYS and the last two repeats,
        // NEW.TXT and OLD.TXT. CON is refused. LONGNAME.TEX is not among the "new names": that
        // count covers OLD~1.TXT and NEW~1.TXT, whose names were taken.
        EXPECT_NE(g_console.find("4 would be extracted, 2 of them under new names, 5 skipped, "
                                 "1 refused"),
                  std::string::npos)
            << g_console;
    }
    // The console still holds the output of "t", the last verb of the loop.
    EXPECT_NE(row_of(g_console, "NEW.TXT").find("OK"), std::string::npos) << g_console;

    g_console.clear();
    run("LHA", "e D:\\DATA\\MAIL\\IN.LZH A:\\DATA\\WORK\\");
    EXPECT_NE(g_console.find("4 file(s) extracted, 2 of them under new names, 5 skipped"),
              std::string::npos)
        << g_console;
    std::map<std::string, Bytes> expected;
    // `there` and `lands` never name the same file within a case, so neither entry overwrites the
    // other. With NEW~1.TXT, which comes from outside the table, seven files are expected.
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
    // The last byte is the end mark and the 4000 data bytes stand before it, so this hits byte
    // 3901 of DIRINFO.SYS. One flipped bit leaves the header and all sizes intact: the listing
    // still succeeds and only a check of the data can notice.
    archive[archive.size() - 100] ^= 0x20;
    write_host(mail() / "BAD.LZH", archive);
    EXPECT_EQ(run("LHA", "l D:\\DATA\\MAIL\\BAD.LZH A:\\DATA\\WORK\\"), 0) << g_console;
    g_console.clear();
    EXPECT_EQ(run("LHA", "t D:\\DATA\\MAIL\\BAD.LZH A:\\DATA\\WORK\\"), 1) << g_console;
    EXPECT_NE(row_of(g_console, "GOOD.TXT").find("OK"), std::string::npos) << g_console;
    EXPECT_NE(row_of(g_console, "DIRINFO.SYS").find("failed"), std::string::npos) << g_console;
    // The member that an extraction would skip counts as tested, and as the bad one.
    EXPECT_NE(g_console.find("2 member(s) tested, 1 bad"), std::string::npos) << g_console;
}

TEST_F(ForecastTest, ZipMembersShowTheirMethodAndPackedSize) {
    write_host(m_base / "in" / "TEXT.TXT", text_bytes(20000));
    write_host(m_base / "in" / "RAND.BIN", random_bytes(3000, 3));
    // The first zip call creates the archive with a deflated member, the second adds one that is
    // stored as it is (-0). Running inside the folder keeps the folder's path out of the member
    // names.
    ASSERT_EQ(host("cd " + (m_base / "in").string() + " && zip -q -9 " +
                   (m_base / "a.zip").string() + " TEXT.TXT && zip -q -0 " +
                   (m_base / "a.zip").string() + " RAND.BIN"),
              0);
    write_host(mail() / "A.ZIP", read_host(m_base / "a.zip"));
    // Relies on random_bytes giving the same bytes for the same arguments; the search for the
    // member's data further down does too.
    write_host(work() / "RAND.BIN", random_bytes(3000, 3));
    const auto before = files_below(m_store);
    EXPECT_EQ(run("PKUNZIP", "-v D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    EXPECT_EQ(files_below(m_store), before);
    const std::string text = row_of(g_console, "TEXT.TXT");
    EXPECT_NE(text.find("    20000 "), std::string::npos) << text;
    EXPECT_NE(text.find("deflate"), std::string::npos) << text;
    const std::string rand = row_of(g_console, "RAND.BIN");
    // Size and packed size are right-aligned in nine columns each with a blank between. For a
    // stored member they are equal; the packed size of TEXT.TXT is left unchecked, as it depends
    // on the zip tool.
    EXPECT_NE(rand.find("     3000      3000 stored"), std::string::npos) << rand;
    EXPECT_NE(rand.find("already there, skipped"), std::string::npos) << rand;

    // A flipped byte in the stored member's data: its CRC no longer fits.
    Bytes zip = read_host(m_base / "a.zip");
    const Bytes rand_bytes = random_bytes(3000, 3);
    // The member's bytes can be found as they are only because it was stored without compression.
    const auto at = std::search(zip.begin(), zip.end(), rand_bytes.begin(), rand_bytes.end());
    // Has to stop the test here, since the iterator is dereferenced next.
    ASSERT_NE(at, zip.end());
    *(at + 1500) ^= 0x01;
    write_host(mail() / "A.ZIP", zip);
    g_console.clear();
    EXPECT_EQ(run("PKUNZIP", "-t D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 1) << g_console;
    EXPECT_NE(row_of(g_console, "RAND.BIN").find("failed"), std::string::npos) << g_console;
    EXPECT_NE(row_of(g_console, "TEXT.TXT").find("OK"), std::string::npos) << g_console;
}

// The members of a ZIP are told apart by the CRC its central directory
// gives: one with the bytes of an earlier member of its name is skipped.
TEST_F(ForecastTest, ZipMembersOfOneNameAreJudgedAsExtractionJudgesThem) {
    // Python's zipfile writes several members of one name into an archive and merely warns about
    // it; the script silences the warning.
    const fs::path maker = m_base / "make.py";
    write_host(maker, text_of("import zipfile, sys, warnings\n"
                              "warnings.simplefilter('ignore')\n"
                              "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                              "for text in ['one', 'two', 'two', 'one', 'three']:\n"
                              "    z.writestr('A.TXT', text * 50)\n"
                              "z.close()\n"));
    ASSERT_EQ(host("python3 " + maker.string() + " " + (mail() / "A.ZIP").string()), 0);
    const auto before = files_below(m_store);
    for (const char* verb : {"-v", "-t"}) {
        g_console.clear();
        EXPECT_EQ(run("PKUNZIP", std::string(verb) + " D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 0)
            << g_console;
        EXPECT_EQ(files_below(m_store), before);
        const std::string ok = std::string(verb) == "-t" ? "OK, " : "";
        // In archive order, "one" takes A.TXT, "two" A~1.TXT, the second "two" is found at
        // A~1.TXT, the second "one" at A.TXT, and "three" gets A~2.TXT. That makes three
        // extracted, two of them renamed, and two skipped.
        for (const std::string fate :
             {"as A~1.TXT (the name was taken)", "already there as A~1.TXT, skipped",
              "already there, skipped", "as A~2.TXT (the name was taken)"}) {
            EXPECT_NE(g_console.find("A.TXT  " + ok + fate), std::string::npos) << fate << "\n"
                                                                                << g_console;
        }
        EXPECT_NE(g_console.find("3 would be extracted, 2 of them under new names, 2 skipped"),
                  std::string::npos)
            << g_console;
    }
    EXPECT_EQ(run("PKUNZIP", "D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"), 0) << g_console;
    std::string one;
    std::string two;
    std::string three;
    for (int i = 0; i < 50; ++i) {
        one += "one";
        two += "two";
        three += "three";
    }
    EXPECT_EQ(files_below(work()), (std::map<std::string, Bytes>{{"A.TXT", text_of(one)},
                                                                 {"A~1.TXT", text_of(two)},
                                                                 {"A~2.TXT", text_of(three)}}));
}

// Members judged before their data is read (refused, left out, the store's
// own names) are foretold as the extraction treats them, whatever part of
// their path is at fault.
TEST_F(ForecastTest, MembersLeftOutBeforeTheirDataAreForetoldAsExtractionTreatsThem) {
    struct Case {
        const char* why;
        // Pasted into the script as source text, so it must be valid Python.
        const char* members; // Python list of (name, text)
        const char* options; // of PKUNZIP
        // A skipped member leaves it at 0, a refused one makes it 1.
        int status;          // of both the test and the extraction
        // Without -d the folder member CON/ is in none of the counts; with -d it is refused here
        // and "failed" in the extraction's summary.
        const char* forecast;
        const char* extraction;
    };
    const Case cases[] = {
        {"a file in a folder of a store's name", "[('DIRINFO.SYS/NOTE.TXT', 'x'), ('OK.TXT', 'y')]",
         "-d", 0, "1 would be extracted, 1 skipped, 0 refused", "1 file(s) extracted, 1 skipped"},
        {"a folder of a device's name, no folders made", "[('CON/', ''), ('OK.TXT', 'y')]", "", 0,
         "1 would be extracted, 0 skipped, 0 refused", "1 file(s) extracted"},
        {"a folder of a device's name, folders made", "[('CON/', ''), ('OK.TXT', 'y')]", "-d", 1,
         "1 would be extracted, 0 skipped, 1 refused", "1 file(s) extracted, 1 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An OK.TXT left by the case before would turn this case's "1 would be extracted" into a
        // skip.
        fs::remove_all(work());
        fs::create_directories(work());
        const fs::path maker = m_base / "make.py";
        write_host(maker, text_of(std::string("import zipfile, sys\n"
                                              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                              "for name, text in ") +
                                  c.members +
                                  ":\n"
                                  "    z.writestr(name, text)\n"
                                  "z.close()\n"));
        ASSERT_EQ(host("python3 " + maker.string() + " " + (mail() / "A.ZIP").string()), 0);
        g_console.clear();
        // The test has to come before the extraction, while the folder is still empty, so that
        // both judge the same state.
        EXPECT_EQ(
            run("PKUNZIP", std::string(c.options) + " -t D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"),
            c.status)
            << g_console;
        EXPECT_NE(g_console.find(c.forecast), std::string::npos) << g_console;
        g_console.clear();
        EXPECT_EQ(
            run("PKUNZIP", std::string(c.options) + " D:\\DATA\\MAIL\\A.ZIP A:\\DATA\\WORK\\"),
            c.status)
            << g_console;
        // The line end is part of the match: "1 file(s) extracted" must not be met by "1 file(s)
        // extracted, 1 failed".
        EXPECT_NE(g_console.find(std::string(c.extraction) + "\r\n"), std::string::npos)
            << g_console;
    }
}

TEST_F(ForecastTest, UudxListsTheEncodedFiles) {
    write_host(m_base / "note.txt", text_of("hello\r\n"));
    // The same file twice: the second finds the first's bytes where it went.
    ASSERT_EQ(host("cd " + m_base.string() + " && uuencode note.txt NOTE.TXT > " +
                   (mail() / "N.UUE").string() + " && uuencode note.txt NOTE.TXT >> " +
                   (mail() / "N.UUE").string()),
              0);
    // Takes the name with other bytes, so the first encoded file goes to NOTE~1.TXT and the
    // second, equal to it, is skipped there.
    write_host(work() / "NOTE.TXT", text_of("other"));
    const auto before = files_below(m_store);
    EXPECT_EQ(run("UUDX", "-V A:\\DATA\\WORK D:\\DATA\\MAIL\\N.UUE"), 0) << g_console;
    EXPECT_EQ(files_below(m_store), before);
    const std::string row = row_of(g_console, "NOTE.TXT");
    // The 7 is the decoded size of "hello\r\n"; the packed column shows a question mark.
    EXPECT_NE(row.find("        7         ? uuencode"), std::string::npos) << row;
    EXPECT_NE(row.find("as NOTE~1.TXT (the name was taken)"), std::string::npos) << row;
    EXPECT_NE(g_console.find("NOTE.TXT  already there as NOTE~1.TXT, skipped"), std::string::npos)
        << g_console;
    EXPECT_NE(g_console.find("1 would be extracted, 1 of them under new names, 1 skipped"),
              std::string::npos)
        << g_console;

    EXPECT_EQ(run("UUDX", "A:\\DATA\\WORK D:\\DATA\\MAIL\\N.UUE"), 0) << g_console;
    // Two encoded copies leave a single new file, and the one that held the name keeps its bytes.
    EXPECT_EQ(files_below(work()),
              (std::map<std::string, Bytes>{{"NOTE.TXT", text_of("other")},
                                            {"NOTE~1.TXT", text_of("hello\r\n")}}));
}

} // namespace
} // namespace programs_test
