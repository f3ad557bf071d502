// The LZH source against Debian's lhasa, with the packed bytes handed to the
// decoders in pieces of awkward sizes: every request a decoder makes must be
// filled whole wherever the pieces end, on every decoder's path.

#include "archivers/dos_io.h"
#include "archivers/lzh_source.h"
#include "dos/dos_machine.h"
#include "dos/host.h"
#include "test_support/host_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ar = terminal::archivers;
using Bytes = std::vector<std::uint8_t>;

const fs::path kFixtures = ZORVELT_FIXTURES_DIR "/lzh";

Bytes read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file member's bytes, one after another, as lhasa prints them.
Bytes lhasa_printed(const fs::path& archive) {
    const fs::path out =
        fs::temp_directory_path() / ("zv-lzh-source-" + std::to_string(std::random_device{}()));
    EXPECT_EQ(test_support::host_status("lha pq " + archive.string() + " > " + out.string() +
                                        " 2>/dev/null"),
              0);
    Bytes b = read_host(out);
    fs::remove(out);
    return b;
}

class LzhSourceTest : public ::testing::Test {
protected:
    LzhSourceTest()
        : m_dos(std::make_unique<terminal::DosMachine>(terminal::dos::memory_drives(), m_settings,
                                                       nullptr, nullptr)) {}

    void put(const Bytes& bytes) {
        ar::DosFile file(*m_dos);
        ASSERT_EQ(file.create("D:\\IN.LZH"), 0);
        ASSERT_EQ(file.write(bytes), 0);
    }

    // The data of every file member, or the reason the source gave up.
    std::string read_all(ar::LzhReading reading, Bytes& out) {
        ar::DosFile file(*m_dos);
        if (file.open("D:\\IN.LZH", platform::open_mode::kRead) != 0) {
            return "cannot open";
        }
        ar::LzhSource source(file, reading);
        std::string why;
        for (;;) {
            ar::SourceMember member;
            const ar::NextStatus next = source.next(member, why);
            if (next == ar::NextStatus::End) {
                return {};
            }
            if (next == ar::NextStatus::Failed) {
                return why;
            }
            if (member.kind != ar::MemberKind::File) {
                continue;
            }
            if (!member.refused.empty()) {
                return member.path + ": " + member.refused;
            }
            const std::size_t start = out.size();
            for (;;) {
                std::span<const std::uint8_t> block;
                const ar::BlockStatus status = source.read_block(block, why);
                if (status == ar::BlockStatus::End) {
                    break;
                }
                if (status == ar::BlockStatus::Failed) {
                    return member.path + ": " + why;
                }
                if (status == ar::BlockStatus::Restart) {
                    out.resize(start);
                }
                out.insert(out.end(), block.begin(), block.end());
            }
        }
    }

    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
};

// Each method of the fixtures, small and large members: -lh0-, -lh1-,
// -lh5- to -lh7-, -lz5- (a large one by LArc among them), -pm0-, -pm2-.
// liblhasa decodes them all when libarchive is left out; with it, -lh5- to
// -lh7- take libarchive's path. Pieces of 1 byte, around powers of two and
// odd primes cut the decoders' requests at every kind of place.
TEST_F(LzhSourceTest, EveryDecoderReadsPiecesOfAnySize) {
    const char* const archives[] = {
        "lha213/lh0.lzh",      "lhmelt_16536/h1_lh1.lzh", "lengths/lh1-1m.lzh",
        "lha213/lh5_long.lzh", "lha_unix114i/h1_lh6.lzh", "lha_unix114i/h1_lh7.lzh",
        "larc333/initial.lzs", "larc333/long.lzs",        "lengths/lz5-64k.lzs",
        "pmarc2/pm0.pma",      "pmarc2/pm2.pma",
    };
    const std::size_t pieces[] = {1,   2,   3,    5,    7,     13,    255,
                                  256, 257, 4093, 4096, 65521, 65536, 65537};
    for (const char* name : archives) {
        SCOPED_TRACE(name);
        const Bytes expected = lhasa_printed(kFixtures / name);
        ASSERT_FALSE(expected.empty());
        put(read_host(kFixtures / name));
        for (const std::size_t piece : pieces) {
            for (const bool libarchive : {false, true}) {
                SCOPED_TRACE(piece);
                SCOPED_TRACE(libarchive ? "libarchive first" : "liblhasa only");
                Bytes out;
                EXPECT_EQ(read_all({piece, libarchive}, out), "");
                EXPECT_TRUE(out == expected) << out.size() << " bytes of " << expected.size();
            }
        }
    }
}

// An archive cut off in a member's data: the source says so whatever the
// pieces, and what it handed over before is the start of the member.
TEST_F(LzhSourceTest, ACutMemberFailsInAnyPieces) {
    const Bytes whole = lhasa_printed(kFixtures / "larc333/long.lzs");
    Bytes archive = read_host(kFixtures / "larc333/long.lzs");
    archive.resize(archive.size() / 2);
    put(archive);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        Bytes out;
        EXPECT_NE(read_all({piece, false}, out), "");
        ASSERT_LT(out.size(), whole.size());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
    }
}

} // namespace
