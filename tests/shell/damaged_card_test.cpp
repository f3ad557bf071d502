// Whole runs on a card whose image is damaged as real cards get damaged,
// each kind crossed with what a user does: the image is unchanged byte for
// byte afterwards, the damage is named on stderr with the way to mend it,
// the card acts as a write-protected one (so the tool's own message tells
// the user), a document whose data is gone fails the job where it is read,
// and every run ends with a clear status.

#include "job_run.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace jobs_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Binary mode keeps CR LF pairs and zero bytes as they are. A path that cannot be opened yields an
// empty vector, not an error.
Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The single quotes keep the shell from splitting or expanding the path, so the path must not hold
// a single quote itself.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A FAT12 image as the rows damage it: entries found by path, FAT entries
// read and set in one or both copies. Written here from the layout alone,
// so the tests do not lean on the code they judge.
struct Fat12 {
    // A reference: set() and the damage rows write straight into the caller's vector, which must
    // outlive this object.
    Bytes& b;
    std::uint32_t u16(std::size_t at) const { return b[at] | (std::uint32_t{b[at + 1]} << 8); }
    std::uint32_t bps() const { return u16(11); }
    std::uint32_t cluster_bytes() const { return bps() * b[13]; }
    // The FAT copies start after the reserved sectors (count at offset 14) and follow one another,
    // each as many sectors long as the field at offset 22 says.
    std::size_t fat(std::uint32_t copy) const {
        return u16(14) * bps() + std::size_t{copy} * u16(22) * bps();
    }
    std::size_t root() const { return fat(b[16]); }
    // The root directory takes 32 bytes for each entry and is rounded up to whole sectors. With
    // 512-byte sectors, 20 entries take 640 bytes, so the data area starts 1024 bytes after
    // root().
    std::size_t data() const { return root() + (u16(17) * 32 + bps() - 1) / bps() * bps(); }
    // Cluster numbers start at 2, so cluster 2 is the first one of the data area. A number below 2
    // must not be passed.
    std::size_t cluster_at(std::uint32_t c) const { return data() + (c - 2) * cluster_bytes(); }

    // Two 12-bit entries share three bytes. Cluster 4 starts at byte 4 * 3 / 2 = 6 and takes the
    // low 12 bits of the pair, cluster 5 starts at byte 7 and takes the high 12. The first FAT
    // copy alone is read.
    std::uint32_t get(std::uint32_t c) const {
        const std::uint32_t pair = u16(fat(0) + c * 3 / 2);
        return (c & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    // Keeps the four bits of the pair that belong to the neighbouring entry: for cluster 3 the low
    // four, for cluster 4 the high four. `value` must fit in 12 bits, or an even cluster's write
    // spills into its neighbour. With `first_copy_only` the other copies keep the old value, so
    // the copies differ.
    void set(std::uint32_t c, std::uint32_t value, bool first_copy_only = false) {
        for (std::uint32_t copy = 0; copy < (first_copy_only ? 1U : b[16]); ++copy) {
            const std::size_t at = fat(copy) + c * 3 / 2;
            std::uint32_t pair = u16(at);
            pair = (c & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
            b[at] = static_cast<std::uint8_t>(pair);
            b[at + 1] = static_cast<std::uint8_t>(pair >> 8);
        }
    }
    // Follows the first FAT copy until an entry is free (0), reserved (1) or an end mark (0xFF8
    // and up). The limit of 5000 ends the walk on a chain that loops. The rows call it before they
    // change anything, so they index into the sound chain.
    std::vector<std::uint32_t> chain(std::uint32_t c) const {
        std::vector<std::uint32_t> out;
        while (c >= 2 && c < 0xFF8 && out.size() < 5000) {
            out.push_back(c);
            c = get(c);
        }
        return out;
    }
    // The entry of "DATA/CARDDOC/NAME.EXT".
    std::size_t entry(const std::vector<std::string>& path) const {
        // The search starts in the root directory, whose entry count is fixed in the boot sector.
        // Each part found then moves it into that folder's first cluster, and further clusters of
        // a folder are not searched.
        std::size_t at = root();
        std::size_t count = u16(17);
        std::size_t found = 0;
        for (const std::string& part : path) {
            const std::size_t dot = part.find('.');
            // Directory entries hold the name without its dot, padded with spaces to 8 + 3
            // characters: "PACK.LZH" is sought as "PACK    LZH" and "DATA" as "DATA" with seven
            // spaces.
            std::string raw = part.substr(0, dot);
            raw.resize(8, ' ');
            std::string ext = dot == std::string::npos ? "" : part.substr(dot + 1);
            ext.resize(3, ' ');
            raw += ext;
            found = 0;
            // A first byte of 0 marks the end of the entries in use, so the search stops there.
            for (std::size_t i = 0; i < count && b[at + i * 32] != 0; ++i) {
                if (std::equal(raw.begin(), raw.end(),
                               b.begin() + static_cast<long>(at + i * 32))) {
                    found = at + i * 32;
                    break;
                }
            }
            // Offset 0 lies in the boot sector and can never be an entry, so it stands for "not
            // found". The expectation records the failure but does not stop the walk.
            EXPECT_NE(found, 0U) << part;
            // This runs after the last part too, where the new position is not used. What is
            // returned is the byte offset of the entry itself.
            at = cluster_at(first(found));
            count = cluster_bytes() / 32;
        }
        return found;
    }
    std::uint32_t first(std::size_t entry) const { return u16(entry + 26); }
};

const std::vector<std::string> kNote = {"DATA", "CARDDOC", "CARDNOTE.TXT"};
const std::vector<std::string> kPack = {"DATA", "CARDDOC", "PACK.LZH"};
const std::vector<std::string> kFolder = {"DATA", "CARDDOC"};
constexpr const char* kNoteLine = "zorvelt: A:\\DATA\\CARDDOC\\CARDNOTE.TXT: ";

struct Damage {
    const char* what;
    // Gets a fresh copy of the sound image for its row, so damages never add up.
    std::function<void(Fat12&)> make;
    std::string named; // the line on stderr that names it
    // Decides how compressing from the card must end: with a failed job when true, with a
    // completed archive when false.
    bool note_gone;    // CARDNOTE.TXT cannot be read whole
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> rows = {
        {"the first FAT copy lost CARDNOTE.TXT's chain",
         [](Fat12& f) {
             // The whole chain is collected before the loop starts, so clearing its entries does
             // not cut the walk short. The second FAT copy still holds the chain.
             for (const std::uint32_t c : f.chain(f.first(f.entry(kNote)))) {
                 f.set(c, 0, true);
             }
         },
         "zorvelt: the volume: its FAT copies differ from cluster ", true},
        {"CARDNOTE.TXT's chain ends early",
         [](Fat12& f) { f.set(f.chain(f.first(f.entry(kNote)))[1], 0xFFF); },
         std::string(kNoteLine) + "its cluster chain is shorter than its size", true},
        {"CARDNOTE.TXT's chain loops",
         [](Fat12& f) {
             const auto c = f.chain(f.first(f.entry(kNote)));
             // The third cluster points back to the first, so a reader that only follows the links
             // would never reach an end mark.
             f.set(c[2], c[0]);
         },
         std::string(kNoteLine) + "its cluster chain loops", true},
        {"CARDNOTE.TXT's chain runs into a free cluster",
         [](Fat12& f) { f.set(f.chain(f.first(f.entry(kNote)))[2], 900); },
         std::string(kNoteLine) + "its cluster chain runs into a free cluster", true},
        {"CARDNOTE.TXT's chain runs past the last cluster",
         [](Fat12& f) { f.set(f.chain(f.first(f.entry(kNote)))[2], 4000); },
         std::string(kNoteLine) + "its cluster chain leaves the volume", true},
        {"CARDNOTE.TXT's chain runs into a bad cluster",
         [](Fat12& f) { f.set(f.chain(f.first(f.entry(kNote)))[2], 0xFF7); },
         std::string(kNoteLine) + "its cluster chain runs into a bad cluster", true},
        {"CARDNOTE.TXT claims 4 GiB",
         [](Fat12& f) {
             const std::size_t e = f.entry(kNote);
             // The size is the 32-bit field at offset 28. All bits set make 4294967295 bytes,
             // while the cluster chain keeps its real length.
             std::fill(f.b.begin() + static_cast<long>(e + 28),
                       f.b.begin() + static_cast<long>(e + 32), 0xFF);
         },
         std::string(kNoteLine) + "its cluster chain is shorter than its size", true},
        {"PACK.LZH's chain runs on into CARDNOTE.TXT's",
         [](Fat12& f) { f.set(f.chain(f.first(f.entry(kPack))).back(), f.first(f.entry(kNote))); },
         "zorvelt: A:\\DATA\\CARDDOC\\PACK.LZH: its cluster chain runs into that of "
         "A:\\DATA\\CARDDOC\\CARDNOTE.TXT",
         false},
        {"two sub-folders name their own folder",
         [](Fat12& f) {
             const std::size_t folder = f.cluster_at(f.first(f.entry(kFolder)));
             std::size_t slot = folder;
             // Finds the first unused entry. The folder's first cluster must have room for the two
             // new entries.
             while (f.b[slot] != 0) {
                 slot += 32;
             }
             for (const char* name : {"LOOPA      ", "LOOPB      "}) {
                 std::fill(f.b.begin() + static_cast<long>(slot),
                           f.b.begin() + static_cast<long>(slot + 32), 0);
                 // The names are already in the padded 11-byte form that a directory entry holds.
                 std::copy_n(name, 11, f.b.begin() + static_cast<long>(slot));
                 f.b[slot + 11] = 0x10;
                 // The start cluster, low byte first, is that of CARDDOC itself, so going down
                 // into LOOPA or LOOPB leads back to the folder that lists them. With two of them,
                 // a walk without a check for folders already seen would double at each level.
                 f.b[slot + 26] = static_cast<std::uint8_t>(f.first(f.entry(kFolder)));
                 f.b[slot + 27] = static_cast<std::uint8_t>(f.first(f.entry(kFolder)) >> 8);
                 slot += 32;
             }
         },
         "zorvelt: A:\\DATA\\CARDDOC\\LOOPA: it names a folder listed already A:\\DATA\\CARDDOC",
         false},
    };
    return rows;
}

// Aborts the test program when a run does not end in time: a hang is a
// failure with a name, not a test runner's timeout.
class Deadline {
public:
    explicit Deadline(std::string what) : m_what(std::move(what)) {
        // Started in the constructor's body, when the mutex, the condition variable and the flag
        // it uses are all built.
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers a run that ends before the wait begins, and wake-ups without
            // cause. The wait answers false only when the flag is still unset after 120 seconds.
            if (!m_done_cv.wait_for(lock, std::chrono::seconds(120), [this] { return m_done; })) {
                std::fprintf(stderr, "the run did not end: %s\n", m_what.c_str());
                std::abort();
            }
        });
    }
    ~Deadline() {
        {
            // Setting the flag under the mutex means the change cannot slip in between the
            // thread's check and its sleep, where the notification would be lost.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_done_cv.notify_one();
        // The thread uses this object's members, so it must have ended before they are destroyed.
        m_thread.join();
    }
    // The thread holds `this`, so a copy would leave it watching the wrong object.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done_cv;
    bool m_done = false;
    std::thread m_thread;
};

// Part of the tool's message: the answers find the box by it, and the test looks for it on stderr.
const std::string kWriteProtected = "ライトプロテクト";

class DamagedCard : public JobRun {
protected:
    // A store whose card is a FAT12 image holding A:\DATA\CARDDOC with two
    // documents and PACK.LZH made of them, and PACK.LZH on D: too.
    void make_store() {
        m_image = m_root / "card.img";
        std::string said;
        ASSERT_EQ(host_command("mkfs.fat -C -F 12 " + quoted(m_image) + " 2048 2>&1", &said), 0)
            << said;
        std::string note;
        // The note must fill at least three clusters, because rows index its chain up to [2]; with
        // 4096-byte clusters, 14000 bytes take four. The numbers jump about (0, 7919, 5831, ...),
        // so no two lines are the same.
        for (int i = 0; note.size() < 14000; ++i) {
            note += "line " + std::to_string(i * 7919 % 10007) + " of the card's note\r\n";
        }
        put("../CARDNOTE.TXT", note);
        put("../OTHER.TXT", "another document\r\n");
        ASSERT_EQ(host_command(mtools_line("mmd", "::/DATA ::/DATA/CARDDOC"), &said), 0) << said;
        ASSERT_EQ(host_command(mtools_line("mcopy", quoted(m_root / "CARDNOTE.TXT") + " " +
                                                        quoted(m_root / "OTHER.TXT") +
                                                        " ::/DATA/CARDDOC/"),
                               &said),
                  0)
            << said;
        fs::remove_all(m_store);
        ASSERT_EQ(zorvelt({"store", "init", m_store.string(), "--card-image", m_image.string()}), 0)
            << m_err;
        // The two documents were put into the image by mcopy, behind the store's back, so the
        // store has to list them before the job uses them.
        ASSERT_EQ(zorvelt({"store", "sync", "A:\\DATA\\CARDDOC"}), 0) << m_err;
        ASSERT_EQ(
            zorvelt({"compress", "--folder", "A:\\DATA\\CARDDOC", "CARDNOTE.TXT", "OTHER.TXT"},
                    "dialog \"圧縮解凍先指定\"\nclick 1\n"
                    "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"pack\"\ntype 0xE77 \"pack\"\n"
                    "click 1\nkey enter\ndialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n"),
            0)
            << m_err << m_out;
        ASSERT_EQ(host_command(mtools_line("mcopy -n", "::/DATA/CARDDOC/PACK.LZH " +
                                                           quoted(at("D/DATA/MAIL/PACK.LZH"))),
                               &said),
                  0)
            << said;
        ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
        // Taken last, when the archive and the records are in the image. It is the starting point
        // of each damage.
        m_sound = file_bytes(m_image);
    }
    std::string mtools_line(const std::string& command, const std::string& args) const {
        // The settings switch off mtools' own checks of the image and keep a user's configuration
        // file out of the test. Error output joins the normal output, so a failed expectation can
        // show it.
        return "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " -i " + quoted(m_image) +
               " " + args + " 2>&1";
    }

    fs::path m_image;
    Bytes m_sound;
};

struct Action {
    // More than a label: the test compares it to choose the expected outcome and the closing
    // answers, so a renamed row needs the same change there.
    const char* what;
    std::vector<std::string> args;
    std::string answers;
};

// Choosing the card as the destination meets the tool's write-protected
// message; the user cancels the dialog after it.
const std::string kCardRefused = "dialog \"圧縮解凍先指定\"\nclick 0xA91\nbox \"" +
                                 kWriteProtected +
                                 "\"\nanswer cancel\n"
                                 "dialog \"圧縮解凍先指定\"\nclick 2\n";

const std::vector<Action>& actions() {
    // When the source folder is on the card, the write-protect box comes before the destination
    // dialog; when the card is chosen as destination, it comes after that click. The closing
    // answers of "compress from the card" depend on the damage, so the test adds them.
    static const std::vector<Action> rows = {
        {"list", {"store", "list", "A:\\DATA\\CARDDOC"}, ""},
        {"sync", {"store", "sync", "A:\\DATA\\CARDDOC"}, ""},
        {"compress from the card",
         {"compress", "--folder", "A:\\DATA\\CARDDOC", "CARDNOTE.TXT", "OTHER.TXT"},
         "box \"" + kWriteProtected +
             "\"\nanswer cancel\n"
             "dialog \"圧縮解凍先指定\"\nclick 0xA91\nselect 0xA90 \"[MAIL]\"\nclick 1\n"
             "dialog \"ﾌｧｲﾙ名指定\"\ntype 0xE76 \"from the card\"\ntype 0xE77 \"fromcard\"\n"
             "click 1\nkey enter\n"},
        {"compress onto the card",
         {"compress", "--folder", "D:\\DATA\\MAIL", "NOTE.TXT"},
         kCardRefused},
        {"overwrite the archive on the card",
         {"compress", "--folder", "A:\\DATA\\CARDDOC", "CARDNOTE.TXT"},
         "box \"" + kWriteProtected +
             "\"\nanswer cancel\n"
             "dialog \"圧縮解凍先指定\"\nclick 2\n"},
        {"decompress onto the card",
         {"decompress", "--folder", "D:\\DATA\\MAIL", "PACK.LZH"},
         kCardRefused},
    };
    return rows;
}

TEST_F(DamagedCard, EveryActionLeavesTheImageAsItWasAndEndsWithAClearStatus) {
    make_store();
    // A failed ASSERT in make_store() returns from that function alone, so the test has to stop
    // itself here.
    if (HasFatalFailure()) {
        return;
    }
    for (const Damage& damage : damages()) {
        Bytes damaged = m_sound;
        Fat12 fat{damaged};
        damage.make(fat);
        write_file(m_image, damaged);
        std::string said;
        // An independent judge confirms that the row really damages the image; -n keeps fsck.fat
        // from repairing it.
        EXPECT_NE(host_command("fsck.fat -n " + quoted(m_image) + " 2>&1", &said), 0)
            << damage.what << ": fsck.fat calls it sound";
        for (const Action& action : actions()) {
            SCOPED_TRACE(std::string(damage.what) + " × " + action.what);
            int status = -1;
            {
                // The inner block ends the deadline with the run, so the checks below are not
                // timed.
                const Deadline deadline(std::string(damage.what) + " × " + action.what);
                status = zorvelt(action.args,
                                 action.answers +
                                     (std::string(action.what) == "compress from the card"
                                          ? (damage.note_gone ? "box \"正常に実行\"\n"
                                                                "answer ok\n"
                                                              : "dialog \"終了ﾒｯｾｰｼﾞ\"\nclick 1\n")
                                          : ""));
            }
            // Compared after each action, since all actions of a row share one image file and a
            // write should be pinned on the run that made it.
            EXPECT_TRUE(file_bytes(m_image) == damaged) << "the image was written";
            // Expected of each action, also of those whose source folder is on D:.
            EXPECT_NE(m_err.find(damage.named), std::string::npos) << m_err;
            EXPECT_NE(m_err.find("repair a copy of the image with fsck.fat first"),
                      std::string::npos)
                << m_err;
            const std::string what = action.what;
            if (what == "list") {
                EXPECT_EQ(status, 0) << m_err;
                // Listing needs the directory and not the data, so the document is shown even when
                // its chain is broken.
                EXPECT_NE(m_out.find("CARDNOTE.TXT"), std::string::npos) << m_out;
            } else if (what == "sync") {
                // The records cannot be written, and that is what is said.
                EXPECT_EQ(status, 1) << m_err;
                EXPECT_NE(m_err.find("cannot synchronise A:\\DATA\\CARDDOC: the card is "
                                     "write-protected, so its records cannot be written"),
                          std::string::npos)
                    << m_err;
            } else if (what == "compress from the card") {
                if (damage.note_gone) {
                    EXPECT_EQ(status, 5) << m_err << m_out;
                    EXPECT_NE(m_err.find("CARDNOTE.TXT cannot read"), std::string::npos) << m_err;
                    // A job that cannot read one of its documents must not leave an archive of the
                    // rest.
                    EXPECT_FALSE(fs::exists(at("D/DATA/MAIL/FROMCARD.LZH")));
                } else {
                    EXPECT_EQ(status, 0) << m_err << m_out;
                    EXPECT_EQ(
                        host_command("lhasa -t " + quoted(at("D/DATA/MAIL/FROMCARD.LZH")) + " 2>&1",
                                     &said),
                        0)
                        << said;
                    // The next row without a lost note makes the same archive again. A file left
                    // here would bring up the overwrite question, which the answers do not expect,
                    // and the sync brings the folder's records back in line.
                    fs::remove(at("D/DATA/MAIL/FROMCARD.LZH"));
                    ASSERT_EQ(zorvelt({"store", "sync", "D:\\DATA\\MAIL"}), 0) << m_err;
                }
            } else {
                // The remaining actions would write to the card. Each is refused with the
                // write-protect message and then cancelled in the dialog, which gives status 4 and
                // not the 5 of a failed job.
                EXPECT_EQ(status, 4) << m_err << m_out;
                EXPECT_NE(m_err.find(kWriteProtected), std::string::npos) << m_err;
            }
        }
    }
}

} // namespace
} // namespace jobs_test
