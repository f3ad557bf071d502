// A file that shrinks or grows while an archiver reads it (another program
// writing it, or a chain that ends early on a damaged card) is no whole
// member: the member and the job fail, and no archive short of it is made.

#include "dos/host.h"
#include "program_fixture.h"

namespace programs_test {
namespace {

namespace dos = terminal::dos;

enum class Change { Shrinks, Grows };

// Answers the size the file had when it was opened; its reads then end at
// half of it, or run 100 bytes past it.
class ChangingFile final : public dos::File {
public:
    ChangingFile(std::unique_ptr<dos::File> inner, Change change)
        : m_inner(std::move(inner)), m_change(change) {}
    // Position and size are asked of the inner file at each call, so the change holds wherever the
    // reader has moved to. A seek by 0 from the current place tells the position without moving
    // it.
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override {
        std::uint64_t at = 0;
        std::uint64_t size = 0;
        if (!m_inner->seek(0, platform::seek_origin::kCurrent, at) || !m_inner->size(size)) {
            return false;
        }
        if (m_change == Change::Shrinks) {
            // Of 30000 bytes the first 15000 can be read: at 14000 a read of 4096 is cut to 1000.
            // From the half on, left is 0; without the test the unsigned subtraction would wrap to
            // a huge count.
            const std::uint64_t left = at < size / 2 ? size / 2 - at : 0;
            return m_inner->read(
                buffer, static_cast<std::size_t>(std::min<std::uint64_t>(count, left)), got);
        }
        if (!m_inner->read(buffer, count, got)) {
            return false;
        }
        // Only a read that falls short at the real end has room for more. With 30000 bytes, a read
        // of 4096 at 28672 gets 1328 and is given 100 more, 1428 in all; the next one gets 0.
        // Where just 40 fit, the other 60 wait for the next read.
        const std::size_t more = std::min(count - got, m_extra);
        std::fill_n(buffer + got, more, 'x');
        got += more;
        m_extra -= more;
        return true;
    }
    bool write(const std::uint8_t* buffer, std::size_t count, std::size_t& put) override {
        return m_inner->write(buffer, count, put);
    }
    bool seek(std::int64_t offset, std::uint8_t origin, std::uint64_t& position) override {
        return m_inner->seek(offset, origin, position);
    }
    // The size is passed on unchanged, and this makes the mismatch: 30000 is answered while the
    // reads give 15000 or 30100.
    bool size(std::uint64_t& bytes) override { return m_inner->size(bytes); }
    bool truncate(std::uint64_t length) override { return m_inner->truncate(length); }
    bool time(std::uint16_t& t, std::uint16_t& d) override { return m_inner->time(t, d); }
    bool set_time(std::uint16_t t, std::uint16_t d) override { return m_inner->set_time(t, d); }

private:
    std::unique_ptr<dos::File> m_inner;
    Change m_change;
    // Bytes still to be added when the file grows. The count belongs to this one opening and a
    // seek does not restore it, so a second pass over the file would find no extra bytes.
    std::size_t m_extra = 100;
};

// A drive in memory whose file SRC\ONE.TXT changes as it is read.
class ChangingHost final : public dos::Host {
public:
    explicit ChangingHost(Change change) : m_change(change) {}
    // For putting files on the drive, which has to be done before the host is moved into the
    // drives.
    dos::MemoryHost& inner() { return m_inner; }

    bool present() override { return m_inner.present(); }
    std::uint16_t stat(const dos::Path& p, dos::Info& info) override {
        return m_inner.stat(p, info);
    }
    std::uint16_t list(const dos::Path& folder,
                       const std::function<bool(const std::string&)>& wanted,
                       std::vector<dos::Listed>& entries) override {
        return m_inner.list(folder, wanted, entries);
    }
    std::uint16_t open(const dos::Path& p, dos::Access access,
                       std::unique_ptr<dos::File>& file) override {
        const std::uint16_t r = m_inner.open(p, access, file);
        // Only an open that succeeded is wrapped. Other files, TWO.TXT among them, come back as
        // the memory host gives them, so the job also has a member that reads normally.
        if (r == 0 && p == dos::Path{"SRC", "ONE.TXT"}) {
            // The wrapper takes the inner file over before file is assigned, so the open file is
            // not closed on the way.
            file = std::make_unique<ChangingFile>(std::move(file), m_change);
        }
        return r;
    }
    std::uint16_t create(const dos::Path& p, std::uint8_t attributes,
                         std::unique_ptr<dos::File>& file,
                         std::optional<dos::Info>& replaced) override {
        return m_inner.create(p, attributes, file, replaced);
    }
    std::uint16_t remove(const dos::Path& p, dos::Info& removed) override {
        return m_inner.remove(p, removed);
    }
    std::uint16_t rename(const dos::Path& from, const dos::Path& to) override {
        return m_inner.rename(from, to);
    }
    std::uint16_t make_folder(const dos::Path& p) override { return m_inner.make_folder(p); }
    std::uint16_t remove_folder(const dos::Path& p) override { return m_inner.remove_folder(p); }
    std::uint16_t set_attributes(const dos::Path& p, std::uint8_t attributes) override {
        return m_inner.set_attributes(p, attributes);
    }
    std::uint32_t used_clusters(std::uint32_t cluster_bytes) override {
        return m_inner.used_clusters(cluster_bytes);
    }

private:
    dos::MemoryHost m_inner;
    Change m_change;
};

TEST_F(ProgramTest, AFileThatChangesWhileItIsReadFailsTheJob) {
    struct Row {
        const char* program;
        Change change;
    };
    const std::string one(30000, 'o'); // large enough to be read in pieces
    for (const Row r :
         {Row{"LHA", Change::Shrinks}, Row{"LHA", Change::Grows}, Row{"PKZIP", Change::Shrinks},
          Row{"PKZIP", Change::Grows}, Row{"UUEX", Change::Shrinks}, Row{"UUEX", Change::Grows}}) {
        const std::string program = r.program;
        SCOPED_TRACE(program + (r.change == Change::Shrinks ? " of a file that shrinks"
                                                            : " of a file that grows"));
        // The kind of change is fixed when a host is made, so each row gets its own host and,
        // below, its own machine.
        auto card = std::make_unique<ChangingHost>(r.change);
        card->inner().put("SRC\\ONE.TXT", one);
        card->inner().put("SRC\\TWO.TXT", "two");
        dos::Drives own;
        // card is null from here on; the host now belongs to the drives, which go on to the
        // machine.
        own['A'] = std::move(card);
        m_dos = std::make_unique<terminal::DosMachine>(m_store, m_settings, &m_registry, nullptr,
                                                       std::move(own));
        // The vector was set on the machine just replaced, so the new one needs it before a
        // program runs.
        m_dos->set_vector(platform::interrupt::kVideo, &capture_video);
        g_console.clear();
        const fs::path out = m_store / "D" / "DATA" / "MAIL";
        // The rows share this folder. Clearing it keeps the output of one row from being taken for
        // that of the next.
        fs::remove_all(out);
        fs::create_directories(out);
        int status = 0;
        if (program == "UUEX") {
            // This program writes to standard output, so the last argument sends that to a file,
            // which exists whether or not the job succeeds. The check is therefore for an empty
            // file and not for a missing one.
            status = run("UUEX", " A:\\SRC\\ONE.TXT", "", "D:\\DATA\\MAIL\\ONE.UUE");
            // Its output file is the redirection's: it is left empty.
            EXPECT_EQ(read_host(out / "ONE.UUE"), Bytes{});
            EXPECT_NE(g_console.find("Cannot read"), std::string::npos) << g_console;
        } else {
            const bool lha = program == "LHA";
            const std::string archive = lha ? "D:\\DATA\\MAIL\\X.LZH" : "D:\\DATA\\MAIL\\X.ZIP";
            // LHA reads its command and the archive's name as the first two lines of its input;
            // PKZIP has the archive on its command line and takes only the file names from the
            // list. TWO.TXT comes first, so the failure falls on the second member of a job
            // already under way.
            const std::string list = (lha ? "a -a1r2x1 \r\n" + archive + "\r\n" : "") +
                                     "A:\\SRC\\TWO.TXT\r\nA:\\SRC\\ONE.TXT\r\n";
            write_host(m_store / "D" / "DATA" / "ZORVELT" / "ZORVLTTP.$$$", text_of(list));
            status = lha ? run("LHA", "", "D:\\DATA\\ZORVELT\\ZORVLTTP.$$$")
                         : run("PKZIP", " " + archive + " @D:\\DATA\\ZORVELT\\ZORVLTTP.$$$");
            // Even the good member must not be left behind in an archive of its own.
            EXPECT_FALSE(fs::exists(out / (lha ? "X.LZH" : "X.ZIP")));
            // Two messages are looked for: one names the member that failed, the other tells that
            // the archive was not made.
            EXPECT_NE(g_console.find("= ONE.TXT      cannot read"), std::string::npos) << g_console;
            EXPECT_NE(g_console.find(" not written"), std::string::npos) << g_console;
        }
        EXPECT_NE(status, 0) << g_console;
    }
}

} // namespace
} // namespace programs_test
