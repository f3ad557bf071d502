// `archive list` and `archive test` on a store: names in UTF-8, the
// terminal's own archivers reading the document, statuses for what cannot
// be read, and not a byte of the store changed.

#include "launcher.h"
#include "lh5/crc16.h"
#include "lh5/header.h"
#include "platform/sjis.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends one member that is stored, not packed: both sizes are the same and the text follows its
// header as it is. The CRC is taken over that same data. The name goes in as given, so kana must
// already be Shift-JIS. A failed assertion leaves only this helper, not the SetUp that called it.
void add_stored(Bytes& archive, const std::string& name, const std::string& text) {
    const Bytes data(text.begin(), text.end());
    lh5::MemberHeader h;
    // The method is five characters with no end mark.
    std::memcpy(h.method, "-lh0-", 5);
    h.packed_size = static_cast<std::uint32_t>(data.size());
    h.original_size = h.packed_size;
    h.crc = lh5::crc16(data);
    h.unix_time = 1700000000;
    h.name = name;
    ASSERT_TRUE(lh5::encode_header(h, archive));
    archive.insert(archive.end(), data.begin(), data.end());
}

class ArchiveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side apart; the removal below clears
        // what an earlier process of the same id left.
        m_root = fs::temp_directory_path() / ("zorvelt-archive-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        app::Request init;
        init.command = app::Command::StoreInit;
        init.init_dir = m_root.string();
        std::ostringstream ignored;
        ASSERT_EQ(app::run_request(init, app::Launch{}, ignored, ignored), 0);
        Bytes archive;
        add_stored(archive, platform::to_sjis(u8"メモ.TXT"), "kana name");
        add_stored(archive, "NOTE.TXT", "taken name");
        // A zero in place of the next header's size ends an LZH archive.
        archive.push_back(0);
        write("D/DATA/MAIL/IN.LZH", archive);
        // Counted from the end come the closing zero, the "e" and then the "m" of "taken name".
        // The flip turns that "m" (0x6D) into "-" (0x2D), so the header still reads well but the
        // data no longer fits its CRC.
        archive[archive.size() - 3] ^= 0x40; // a byte of NOTE.TXT's data
        write("D/DATA/MAIL/BAD.LZH", archive);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void write(const std::string& path, const Bytes& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when the next step reads it.
        std::ofstream(m_root / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    int run(app::Command command, const std::string& archive, const std::string& to = "") {
        app::Request r;
        r.command = command;
        r.store = m_root.string();
        r.folder = "D:\\DATA\\MAIL";
        r.files = {archive};
        r.to = to;
        // Emptied first, so that the checks see the output of the last run alone.
        m_out.str("");
        m_err.str("");
        return app::run_request(r, app::Launch{}, m_out, m_err);
    }

    // Every entry of the store with its size and time.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot() const {
        std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
        for (const auto& e : fs::recursive_directory_iterator(m_root)) {
            // A size is asked only of regular files, as a folder has no defined one. A folder's
            // time still tells of entries added or removed in it.
            out[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
        }
        return out;
    }

    fs::path m_root;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(ArchiveCommand, ListsAndTestsInUtf8AndChangesNothing) {
    const auto before = snapshot();
    // "kana name" has 9 bytes and is stored, hence 9 in both columns.
    ASSERT_EQ(run(app::Command::ArchiveList, "IN.LZH"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("        9         9 -lh0-    "), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("  メモ.TXT\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("NOTE.TXT  as NOTE~1.TXT (the name was taken)"), std::string::npos)
        << m_out.str();

    // The name in lower case must find IN.LZH too. With another target folder the clash over
    // NOTE.TXT is gone, so its line ends right after "OK".
    ASSERT_EQ(run(app::Command::ArchiveTest, "in.lzh", "D:\\DATA\\受信BOX"), 0) << m_err.str();
    EXPECT_NE(m_out.str().find("  メモ.TXT  OK"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("  NOTE.TXT  OK\n"), std::string::npos)
        << "the inbox has no NOTE.TXT: " << m_out.str();

    EXPECT_EQ(run(app::Command::ArchiveTest, "BAD.LZH"), app::kStatusFailed);
    EXPECT_NE(m_out.str().find("NOTE.TXT  failed"), std::string::npos) << m_out.str();
    EXPECT_NE(m_err.str().find("found faults in BAD.LZH"), std::string::npos) << m_err.str();
    // Compared after all three runs, so the one that found faults is covered as well.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ArchiveCommand, SaysWhatItCannotRead) {
    struct Row {
        const char* archive;
        const char* to;
        int status;
        const char* says;
    };
    // The statuses part two kinds of trouble: a document or folder that is well named but absent
    // gives kStatusNoTerminal, while a name or path that cannot be right gives kStatusUsage.
    // LONGERNAME has 10 characters where a DOS name takes 8.
    const Row rows[] = {
        {"NOTE.TXT", "", app::kStatusFailed, "NOTE.TXT is no LZH, ZIP or uuencoded archive"},
        {"GONE.LZH", "", app::kStatusNoTerminal, "there is no document GONE.LZH"},
        {"IN.LZH", "D:\\DATA\\NOWHERE", app::kStatusNoTerminal, "there is no folder"},
        {"LONGERNAME.LZH", "", app::kStatusUsage, "LONGERNAME.LZH"},
        {"IN.LZH", "C:\\X", app::kStatusUsage, "C:\\X"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.archive);
        EXPECT_EQ(run(app::Command::ArchiveList, row.archive, row.to), row.status) << m_out.str();
        EXPECT_NE(m_err.str().find(row.says), std::string::npos) << m_err.str();
    }
}

} // namespace
