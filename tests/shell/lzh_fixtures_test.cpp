// Every archive of the LZH fixtures (DOS, Windows, Unix, LArc, PMARC and
// their odd lengths), extracted by the decompress job, against what Debian's
// lhasa extracts from the same archive: the same bytes under the DOS form of
// the same names. The hostile archives are refused as their README asks.

#include "job_run.h"
#include "lh5/crc16.h"
#include "lh5/header.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

namespace jobs_test {
namespace {

const fs::path kLzh = ZORVELT_FIXTURES_DIR "/lzh";
const char* const kDestination = "D/DATA/受信BOX";

using Files = std::map<std::string, std::string>; // host name (UTF-8) -> bytes

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The DOS name a name takes on the terminal: single-byte letters in
// capitals, base cut to 8 bytes and extension to 3, a trailing dot dropped
// (every fixture name is one that needs nothing more). Shift-JIS pairs are
// kept whole.
std::string dos_name_of(const std::string& name) {
    std::string upper;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < name.size()) {
            upper += name.substr(i++, 2);
        } else {
            upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    }
    const std::size_t dot = upper.rfind('.');
    std::string base = upper.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : upper.substr(dot + 1);
    base.resize(std::min<std::size_t>(base.size(), 8));
    ext.resize(std::min<std::size_t>(ext.size(), 3));
    return ext.empty() ? base : base + "." + ext;
}

// Host name of a Shift-JIS DOS name, as the terminal's drives show it.
std::string host_name_of(const std::string& sjis) {
    return terminal::cp932_to_utf8(sjis).value_or(sjis);
}

// What lhasa extracts: every regular file by the DOS form of its last
// element (the decompress job takes no folders).
Files lhasa_files(const fs::path& archive, const fs::path& dir) {
    fs::create_directories(dir);
    host_command("lha xqw=" + dir.string() + " '" + archive.string() + "' >/dev/null 2>&1");
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.is_regular_file() && !e.is_symlink()) {
            out[host_name_of(dos_name_of(e.path().filename().string()))] = slurp(e.path());
        }
    }
    return out;
}

std::vector<fs::path> all_archives() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(kLzh)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".lzh" || ext == ".lzs" || ext == ".pma")) {
            out.push_back(fs::relative(e.path(), kLzh));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

class LzhFixture : public JobRun, public ::testing::WithParamInterface<fs::path> {
protected:
    // Runs the decompress job on the archive (registered in D:\DATA\MAIL as
    // ARC.LZH); the files it left in the destination.
    Files decompress(const fs::path& archive, bool expect_success) {
        fs::copy_file(archive, at("D/DATA/MAIL/ARC.LZH"));
        EXPECT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
        Files before = files_in(kDestination);
        // A failed extraction ends the job after the key, without a box.
        const std::string answers =
            std::string("dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[受信BOX]\"\nclick 1\n"
                        "key enter\n") +
            (expect_success ? "box \"正常に終了しました\"\nanswer ok\n" : "");
        // A failed archiver fails the run.
        EXPECT_EQ(zorvelt({"decompress", "--folder", "D:\\DATA\\MAIL", "ARC.LZH"}, answers),
                  expect_success ? 0 : 5)
            << m_err << m_out;
        const auto exits = events("program_exit");
        const auto lha = std::find_if(exits.begin(), exits.end(), [](const nlohmann::json& e) {
            return e.at("program") == "D:\\DATA\\ZORVELT\\LHA.EXE";
        });
        EXPECT_NE(lha, exits.end());
        if (lha != exits.end()) {
            EXPECT_EQ(lha->at("code") == 0, expect_success) << *lha;
        }
        Files after = files_in(kDestination);
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(after[name], bytes) << name;
            after.erase(name);
        }
        for (const auto& [name, bytes] : after) {
            EXPECT_FALSE(record_of(kDestination, sj(name)).empty()) << name << " is not registered";
        }
        return after;
    }

    Files files_in(const std::string& folder) const {
        Files out;
        for (const auto& e : fs::recursive_directory_iterator(at(folder))) {
            if (e.is_regular_file() && e.path().extension() != ".SYS") {
                out[fs::relative(e.path(), at(folder)).generic_string()] = slurp(e.path());
            }
        }
        return out;
    }
};

TEST_P(LzhFixture, ExtractsWhatLhasaExtracts) {
    const fs::path archive = kLzh / GetParam();
    const std::string name = GetParam().generic_string();
    // Hostile archives: what the README of regression/ asks.
    struct Hostile {
        const char* archive;
        const char* member; // the one regular file that may come out, "" for none
        const char* dos_name;
    };
    const Hostile hostile[] = {
        {"regression/dotdot.lzh", "", ""},                 // ".." is refused outright
        {"regression/truncated.lzh", "", ""},              // damaged: nothing half-written
        {"regression/symlink1.lzh", "foo.txt", "FOO.TXT"}, // links refused, files kept
        {"regression/symlink2.lzh", "etc/passwd", "PASSWD"},
        {"regression/symlink3.lzh", "etc/passwd", "PASSWD"},
    };
    for (const Hostile& h : hostile) {
        if (name == h.archive) {
            Files expected;
            if (*h.member != '\0') {
                std::string bytes;
                ASSERT_EQ(host_command("lha pq '" + archive.string() + "' " + h.member, &bytes), 0);
                expected[h.dos_name] = bytes;
            }
            EXPECT_EQ(decompress(archive, false), expected);
            EXPECT_FALSE(fs::exists(m_root / "etc" / "passwd"));
            return;
        }
    }
    const Files expected = lhasa_files(archive, m_root / "lhasa");
    EXPECT_EQ(decompress(archive, true), expected);
    EXPECT_FALSE(fs::exists("/tmp/absolute_path.txt"));
}

// Names whose second bytes are those of "\\" and of capitals (ソ 83 5C,
// 表 95 5C, ア 83 41): lhasa cuts them into folders and lower-cases the
// trail byte, so it judges the contents only; the name must be the
// archive's Shift-JIS bytes.
TEST_F(LzhFixture, ShiftJisNamesKeepTheirBytesWhereLhasaSplitsThem) {
    const std::string name = sj("ソ表ア.TXT");
    const std::string data = "shift-jis name\r\n";
    std::vector<std::uint8_t> archive;
    for (const std::uint8_t level : {std::uint8_t{1}, std::uint8_t{2}}) {
        lh5::MemberHeader h;
        std::memcpy(h.method, "-lh0-", 5);
        h.packed_size = static_cast<std::uint32_t>(data.size());
        h.original_size = h.packed_size;
        h.crc =
            lh5::crc16(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
        h.unix_time = 1700000000;
        h.dos_date = 0x5A21;
        h.level = level;
        const std::string member = level == 1 ? name : "L2" + name.substr(2);
        h.name = member;
        ASSERT_TRUE(lh5::encode_header(h, archive));
        archive.insert(archive.end(), data.begin(), data.end());
    }
    archive.push_back(0);
    const fs::path path = m_root / "sjis.lzh";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    const Files by_lhasa = lhasa_files(path, m_root / "lhasa");
    ASSERT_EQ(by_lhasa.size(), 2U);
    for (const auto& [mangled, bytes] : by_lhasa) {
        EXPECT_EQ(bytes, data) << mangled;
        EXPECT_EQ(mangled.find("ソ表"), std::string::npos) << "lhasa no longer mangles the name";
    }
    EXPECT_EQ(decompress(path, true), (Files{{"ソ表ア.TXT", data}, {"L2表ア.TXT", data}}));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LzhFixture, ::testing::ValuesIn(all_archives()),
                         [](const ::testing::TestParamInfo<fs::path>& row) {
                             std::string n = row.param.generic_string();
                             for (char& c : n) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return n;
                         });

} // namespace
} // namespace jobs_test
