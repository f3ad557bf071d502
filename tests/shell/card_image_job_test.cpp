// Whole jobs on a store whose card is a FAT image made by mkfs.fat, with a
// document mtools put there and one we wrote under a Shift-JIS name: the
// image stays sound for fsck.fat, mtools lists what the jobs made, the
// Japanese name is stored as its Shift-JIS bytes, and the folders' records
// are the ones the same jobs leave on a folder store.

#include "dos/dos_machine.h"
#include "job_run.h"
#include "machine/machine.h"
#include "platform/dos.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace jobs_test {
namespace {

// First byte 0xE5: on the disk it is stored as 0x05, as 0xE5 marks a
// deleted entry.
const char* const kJapanese = "乕資料.TXT";
const std::string kNote = "The card's note, put there by mcopy.\r\n";
const std::string kJapaneseText = "資料の本文です。\r\n";

struct Kind {
    const char* name;
    const char* mkfs; // mkfs.fat options; null: the store's folder A
    std::uint32_t kb;
};
const Kind kKinds[] = {
    {"folder", nullptr, 0},
    {"fat12", "-F 12", 2048},
    {"fat16", "-F 16", 16384},
};

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string mtools(const std::string& command, const fs::path& image, const std::string& args,
                   int* status = nullptr) {
    std::string out;
    const int s = host_command("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " -i " +
                                   quoted(image) + " " + args,
                               &out);
    if (status != nullptr) {
        *status = s;
    }
    return out;
}

// The 11 name bytes of a directory entry as DOS stores `sjis` ("NAME.EXT").
std::string raw_entry_name(const std::string& sjis) {
    const std::size_t dot = sjis.find('.');
    std::string base = sjis.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : sjis.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    std::string raw = base + ext;
    if (static_cast<unsigned char>(raw[0]) == 0xE5) {
        raw[0] = 0x05;
    }
    return raw;
}

// How many live 32-byte entries of the image carry these name bytes.
std::size_t entries_named(const fs::path& image, const std::string& raw) {
    std::ifstream in(image, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t found = 0;
    for (std::size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const auto attributes = static_cast<unsigned char>(bytes[at + 11]);
        if (bytes.compare(at, 11, raw) == 0 && (attributes & 0x18) == 0) {
            ++found;
        }
    }
    return found;
}

class CardImageJob : public JobRun {
protected:
    // m_store becomes a fresh store of this kind with A:\DATA\WORK holding
    // NOTE.TXT (by mcopy on an image) and the Japanese document (through
    // the terminal's DOS), and an empty A:\DATA\OUT, both registered.
    void make_store(const Kind& kind) {
        m_store = m_root / (std::string(kind.name) + "-store");
        if (kind.mkfs == nullptr) {
            ASSERT_EQ(zorvelt({"store", "init", m_store.string()}), 0) << m_err;
            put("A/DATA/WORK/NOTE.TXT", kNote);
            fs::create_directories(at("A/DATA/OUT"));
        } else {
            m_image = m_root / (std::string(kind.name) + ".img");
            std::string said;
            ASSERT_EQ(host_command("mkfs.fat -C " + std::string(kind.mkfs) + " -n CARD " +
                                       quoted(m_image) + " " + std::to_string(kind.kb) + " 2>&1",
                                   &said),
                      0)
                << said;
            int status = 0;
            said = mtools("mmd", m_image, "::/DATA ::/DATA/WORK ::/DATA/OUT", &status);
            ASSERT_EQ(status, 0) << said;
            test_support_write(m_root / "note.txt", kNote);
            said = mtools("mcopy", m_image, quoted(m_root / "note.txt") + " ::/DATA/WORK/NOTE.TXT",
                          &status);
            ASSERT_EQ(status, 0) << said;
            ASSERT_EQ(
                zorvelt({"store", "init", m_store.string(), "--card-image", m_image.string()}), 0)
                << m_err;
        }
        {
            terminal::MachineOptions options;
            options.store = m_store;
            std::string error;
            const auto machine = terminal::Machine::open(options, error);
            ASSERT_TRUE(machine) << error;
            const std::string path = "A:\\DATA\\WORK\\" + sj(kJapanese);
            platform::FileHandle h = 0;
            ASSERT_EQ(machine->dos().create(path.c_str(), 0, platform::open_mode::kWrite, h), 0);
            const std::string text = sj(kJapaneseText);
            std::uint16_t done = 0;
            ASSERT_EQ(
                machine->dos().write(h, text.data(), static_cast<std::uint16_t>(text.size()), done),
                0);
            ASSERT_EQ(machine->dos().close(h), 0);
        }
        ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\WORK"}), 0) << m_err;
        ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\OUT"}), 0) << m_err;
    }

    static void test_support_write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A file of the card as the jobs left it: from the folder, or as mcopy
    // reads it from the image.
    std::string card_file(const std::string& dos_path) const {
        std::string relative = dos_path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (m_image.empty()) {
            return read("A/" + relative);
        }
        int status = 0;
        std::string bytes = mtools("mcopy -n", m_image, "'::/" + relative + "' -", &status);
        EXPECT_EQ(status, 0) << dos_path;
        return bytes;
    }

    fs::path m_image;
};

TEST_F(CardImageJob, CompressAndDecompressOnTheCardImageLeaveWhatAFolderStoreHas) {
    struct Left {
        std::string work_records;
        std::string out_records;
    };
    std::optional<Left> on_folder;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        m_image.clear();
        make_store(kind);
        if (HasFatalFailure()) {
            return;
        }
        const std::string compress = "dialog \"圧縮解凍先指定\"\nclick 1\n"
                                     "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"十二月の資料\"\n"
                                     "type 0xE77 \"notes\"\nclick 1\nkey enter\n"
                                     "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
        ASSERT_EQ(
            zorvelt({"compress", "--folder", "A:\\DATA\\WORK", "NOTE.TXT", kJapanese}, compress), 0)
            << m_err << m_out;
        const std::string decompress = "dialog \"圧縮解凍先指定\"\nselect 0xA90 \"[OUT]\"\n"
                                       "click 1\nkey enter\n"
                                       "box \"正常に終了しました\"\nanswer ok\n";
        ASSERT_EQ(zorvelt({"decompress", "--folder", "A:\\DATA\\WORK", "NOTES.LZH"}, decompress), 0)
            << m_err << m_out;

        EXPECT_EQ(card_file("DATA\\OUT\\NOTE.TXT"), kNote);
        const Left left{card_file("DATA\\WORK\\DIRINFO.SYS"), card_file("DATA\\OUT\\DIRINFO.SYS")};
        EXPECT_FALSE(left.work_records.empty());
        EXPECT_FALSE(left.out_records.empty());
        if (!on_folder) {
            on_folder = left;
            continue;
        }
        EXPECT_EQ(left.work_records, on_folder->work_records);
        EXPECT_EQ(left.out_records, on_folder->out_records);

        std::string said;
        EXPECT_EQ(host_command("fsck.fat -n " + quoted(m_image) + " 2>&1", &said), 0) << said;
        const std::string work = mtools("mdir -b", m_image, "::/DATA/WORK");
        EXPECT_NE(work.find("NOTES.LZH"), std::string::npos) << work;
        EXPECT_NE(work.find("NOTE.TXT"), std::string::npos) << work;
        const std::string out = mtools("mdir -b", m_image, "::/DATA/OUT");
        EXPECT_NE(out.find("NOTE.TXT"), std::string::npos) << out;
        EXPECT_NE(out.find("DIRINFO.SYS"), std::string::npos) << out;
        // The name we wrote and the one extracted from the archive.
        EXPECT_EQ(entries_named(m_image, raw_entry_name(sj(kJapanese))), 2U);
        // An archiver run on the image reads back whole with Debian's lhasa.
        test_support_write(m_root / "notes.lzh", card_file("DATA\\WORK\\NOTES.LZH"));
        EXPECT_EQ(host_command("lhasa -t " + quoted(m_root / "notes.lzh") + " 2>&1", &said), 0)
            << said;
    }
}

// The card losing power for good at each write, create or close of a
// compress job in turn: the job stops, and the image stays sound with the
// documents it held whole.
TEST_F(CardImageJob, TheCardLosingPowerMidJobLeavesTheImageSound) {
    const std::string compress = "dialog \"圧縮解凍先指定\"\nclick 1\n"
                                 "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"資料\"\n"
                                 "type 0xE77 \"notes\"\nclick 1\nkey enter\n"
                                 "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n";
    for (const terminal::DosCall call :
         {terminal::DosCall::Write, terminal::DosCall::Create, terminal::DosCall::Close}) {
        for (std::uint32_t nth = 1;; ++nth) {
            SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + " number " +
                         std::to_string(nth));
            fs::remove_all(m_root / "fat12-store");
            fs::remove(m_root / "fat12.img");
            m_image.clear();
            make_store(kKinds[1]);
            if (HasFatalFailure()) {
                return;
            }
            m_before_run = [call, nth](terminal::Machine& machine) {
                machine.dos().card_power_failure(call, nth, true); // and stays off
            };
            const int status = zorvelt(
                {"compress", "--folder", "A:\\DATA\\WORK", "NOTE.TXT", kJapanese}, compress);
            m_before_run = nullptr;
            std::string said;
            EXPECT_EQ(host_command("fsck.fat -n " + quoted(m_image) + " 2>&1", &said), 0) << said;
            EXPECT_EQ(card_file("DATA\\WORK\\NOTE.TXT"), kNote);
            EXPECT_EQ(entries_named(m_image, raw_entry_name(sj(kJapanese))), 1U);
            const std::string listing = mtools("mdir -b", m_image, "::/DATA/WORK");
            if (listing.find("NOTES.LZH") != std::string::npos) {
                // An archive left on the card is a whole one.
                test_support_write(m_root / "notes.lzh", card_file("DATA\\WORK\\NOTES.LZH"));
                EXPECT_EQ(host_command("lhasa -t " + quoted(m_root / "notes.lzh") + " 2>&1", &said),
                          0)
                    << said;
            }
            if (nth == 1) {
                EXPECT_NE(status, 0) << "the job makes such a call on the card";
            }
            if (status == 0) {
                break; // the job made no such call any more: the walk is over
            }
            ASSERT_LT(nth, 40U) << "the walk does not end";
        }
    }
}

// A card image may hold names the DOS shows but never opens by them (a
// device name, a blank, a wildcard, small letters): the card's
// synchronisation gives them no record and names each, with why.
TEST_F(CardImageJob, NamesTheDosCannotOpenGetNoRecordAndAreNamed) {
    m_image = m_root / "odd.img";
    std::string said;
    ASSERT_EQ(host_command("mkfs.fat -C -F 12 -n CARD " + quoted(m_image) + " 2048 2>&1", &said), 0)
        << said;
    int status = 0;
    said = mtools("mmd", m_image, "::/DATA ::/DATA/WORK", &status);
    ASSERT_EQ(status, 0) << said;
    struct Odd {
        const char* put_as;
        const char* raw; // the entry's 11 name bytes it then gets
        const char* shown;
        const char* why;
    };
    const Odd odd[] = {
        {"ZZ1.TXT", "CON     TXT", "CON.TXT", "it is a device name"},
        {"ZZ2.TXT", "LPT1    TXT", "LPT1.TXT", "it is a device name"},
        {"ZZ3.TXT", "A B     TXT", "A B.TXT", "a blank"},
        {"ZZ4.TXT", "Q?      TXT", "Q?.TXT", "a blank"},
        {"ZZ5.TXT", "lower   txt", "lower.txt", "small letters"},
    };
    test_support_write(m_root / "doc.txt", "text\r\n");
    for (const char* name : {"GOOD.TXT", "ZZ1.TXT", "ZZ2.TXT", "ZZ3.TXT", "ZZ4.TXT", "ZZ5.TXT"}) {
        said = mtools("mcopy", m_image,
                      quoted(m_root / "doc.txt") + " ::/DATA/WORK/" + std::string(name), &status);
        ASSERT_EQ(status, 0) << said;
    }
    {
        std::fstream image(m_image, std::ios::binary | std::ios::in | std::ios::out);
        std::string bytes{std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>()};
        for (const Odd& o : odd) {
            const std::size_t at = bytes.find(raw_entry_name(o.put_as));
            ASSERT_NE(at, std::string::npos) << o.put_as;
            bytes.replace(at, 11, o.raw);
        }
        image.seekp(0);
        image.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    m_store = m_root / "odd-store";
    ASSERT_EQ(zorvelt({"store", "init", m_store.string(), "--card-image", m_image.string()}), 0)
        << m_err;
    ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\WORK"}), 0) << m_err;
    for (const Odd& o : odd) {
        SCOPED_TRACE(o.shown);
        const std::size_t line = m_out.find("left out " + std::string(o.shown) + ": ");
        ASSERT_NE(line, std::string::npos) << m_out;
        EXPECT_NE(m_out.substr(line, m_out.find('\n', line) - line).find(o.why), std::string::npos)
            << m_out;
    }
    const std::string records = card_file("DATA\\WORK\\DIRINFO.SYS");
    ASSERT_EQ(records.size(), 8U + 75U) << "one record only";
    EXPECT_EQ(records.substr(8, 9), std::string("GOOD.TXT") + '\0');
}

} // namespace
} // namespace jobs_test
