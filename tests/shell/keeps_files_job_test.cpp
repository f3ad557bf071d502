// What the user has survives a run of the zorvelt command on a fresh store:
// a decompress into the folder that holds the archive and its documents, a
// ZORVELT.INI on a card whose batteries are weak, and a fixed clock the
// terminal cannot keep.

#include "job_run.h"
#include "lh5/crc16.h"
#include "lh5/header.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace jobs_test {
namespace {

class KeepsFilesJob : public JobRun {};

// A stored LZH member, as any archiver may write it.
void add_stored(std::string& archive, const std::string& name, const std::string& data) {
    lh5::MemberHeader h;
    std::memcpy(h.method, "-lh0-", 5);
    h.packed_size = static_cast<std::uint32_t>(data.size());
    h.original_size = h.packed_size;
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    h.crc = lh5::crc16(bytes);
    h.unix_time = 1700000000;
    h.name = name;
    std::vector<std::uint8_t> header;
    ASSERT_TRUE(lh5::encode_header(h, header));
    archive.append(header.begin(), header.end());
    archive += data;
}

// The folder's files, host name -> bytes, but for its list of documents.
std::map<std::string, std::string> documents_of(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "DIRINFO.SYS") {
            std::ifstream in(e.path(), std::ios::binary);
            out[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return out;
}

// An archive that holds NOTE.TXT, DIRINFO.SYS and its own name, extracted
// into its own folder: every file there stays as it was, every record is
// still listed, and the sender's files are there under new names,
// registered and named in zorvelt's report.
TEST_F(KeepsFilesJob, DecompressingIntoTheArchivesFolderLosesNothing) {
    const std::string box = "D/DATA/受信BOX";
    put(box + "/NOTE.TXT", "my note, edited here\r\n");
    put(box + "/PLAN.TXT", "a plan\r\n");
    std::string archive;
    add_stored(archive, "NOTE.TXT", "the sender's note\r\n");
    add_stored(archive, "DIRINFO.SYS", "garbage that is no list of documents");
    add_stored(archive, "NOTE.LZH", "an archive inside the archive");
    archive.push_back('\0');
    put(box + "/NOTE.LZH", archive);
    ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\受信BOX"}), 0) << m_err;
    const std::map<std::string, std::string> before = documents_of(at(box));
    std::map<std::string, std::string> records;
    for (const char* name : {"NOTE.TXT", "PLAN.TXT", "NOTE.LZH"}) {
        records[name] = record_of(box, name);
        ASSERT_FALSE(records[name].empty()) << name;
    }

    const std::string answers = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\nclick 1\n"
                                "key enter\nbox \"正常に終了しました\"\nanswer ok\n";
    ASSERT_EQ(zorvelt({"decompress", "--folder", "D:\\DATA\\受信BOX", "NOTE.LZH"}, answers), 0)
        << m_err << m_out;

    std::map<std::string, std::string> expected = before;
    expected["NOTE~1.TXT"] = "the sender's note\r\n";
    expected["NOTE~1.LZH"] = "an archive inside the archive";
    EXPECT_EQ(documents_of(at(box)), expected);
    for (const auto& [name, record] : records) {
        EXPECT_EQ(record_of(box, name), record) << name;
    }
    EXPECT_EQ(record_count(box), 5U);
    EXPECT_EQ(record_of(box, "NOTE~1.TXT").substr(0, 11), std::string("NOTE~1.TXT\0", 11));
    EXPECT_EQ(record_of(box, "NOTE~1.LZH").substr(0, 11), std::string("NOTE~1.LZH\0", 11));
    EXPECT_NE(m_out.find("made D:\\DATA\\受信BOX\\NOTE~1.TXT"), std::string::npos) << m_out;
}

// A weak card is a warning, not a dead card: its ZORVELT.INI is found, and
// the tool says that the card may not be used and ends.
TEST_F(KeepsFilesJob, AZorveltIniOnALowBatteryCardShowsMessageOneAndEndsTheRun) {
    put("A/DATA/ZORVELT/ZORVELT.INI", "[TITLE]\r\nFREEZE=\"CARD\"\r\n");
    // (What status the launcher gives such an end is its own affair.)
    zorvelt({"--card", "low-battery", "compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
            "box \"電池\"\nanswer ok\n");
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1U) << m_out;
    EXPECT_NE(shown[0].find("電池"), std::string::npos) << shown[0];
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(program_runs("D:\\DATA\\ZORVELT\\LHA.EXE"), 0U);
}

// A fixed clock outside what the BIOS clock holds stops the start and names
// its line; one inside it runs.
TEST_F(KeepsFilesJob, AFixedClockTheTerminalCannotHoldIsRefusedAtStart) {
    struct Row {
        const char* clock;
        bool refused;
    };
    const Row rows[] = {
        {"1975-06-01 12:00:00", true},  {"2024-13-01 00:00:00", true},
        {"2100-02-29 00:00:00", true},  {"2108-01-01 00:00:00", true},
        {"1980-01-01 00:00:00", false}, {"2100-02-28 23:59:00", false},
    };
    std::string conf = read("terminal.conf");
    const std::size_t at_clock = conf.find("clock = ");
    ASSERT_NE(at_clock, std::string::npos);
    const std::size_t line = static_cast<std::size_t>(
        std::count(conf.begin(), conf.begin() + static_cast<std::ptrdiff_t>(at_clock), '\n') + 1);
    const std::size_t end = conf.find('\n', at_clock);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.clock);
        put("terminal.conf", conf.substr(0, at_clock) + "clock = " + r.clock + conf.substr(end));
        const int status = zorvelt({"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
                                   "dialog \"圧縮解凍先指定\"\nclick 2\n");
        if (r.refused) {
            EXPECT_EQ(status, 1) << m_err;
            EXPECT_NE(m_err.find("terminal.conf: line " + std::to_string(line) +
                                 ": bad value for \"clock\" (" + r.clock + ")"),
                      std::string::npos)
                << m_err;
        } else {
            EXPECT_NE(status, 1) << m_err;
            EXPECT_EQ(dialogs().size(), 1U) << m_err << m_out; // the run went on
        }
    }
}

} // namespace
} // namespace jobs_test
