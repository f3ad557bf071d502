// The folders a volume keeps between calls: whatever our own writes did
// (files made, grown, renamed within and between folders, removed, folders
// made and removed, attributes, a folder grown past a cluster, folders past
// what is kept), every answer is the one a volume opened afresh on the same
// bytes gives, and a kept folder is not read from the image again.

#include "fat/volume.h"
#include "image_fixture.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace fat_test;
namespace fat = terminal::fat;
using fat::Error;

std::string described(const std::vector<fat::Entry>& entries) {
    std::string out;
    for (const fat::Entry& e : entries) {
        out += e.name + " " + std::to_string(e.attributes) + " " + std::to_string(e.size) + " " +
               std::to_string(e.cluster) + " " + std::to_string(e.time) + "\n";
    }
    return out;
}

// Every folder's listing, depth first, as the volume answers it.
std::string tree(fat::Volume& v, const fat::Path& folder = {}) {
    std::vector<fat::Entry> entries;
    const Error e = v.list(folder, entries);
    std::string out = "[" + std::to_string(folder.size()) + "] " +
                      std::to_string(static_cast<int>(e)) + "\n" + described(entries);
    for (const fat::Entry& entry : entries) {
        if ((entry.attributes & fat::attr::kDirectory) != 0 && entry.name != "." &&
            entry.name != "..") {
            fat::Path inner = folder;
            inner.push_back(entry.name);
            out += tree(v, inner);
        }
    }
    return out;
}

void fixed_clock(std::uint16_t& time, std::uint16_t& date) {
    time = 0x6000;
    date = 0x5A21;
}

class FatFolderCache : public ::testing::TestWithParam<std::uint32_t> {
protected:
    std::unique_ptr<fat::Volume> open(std::vector<std::uint8_t>& bytes) {
        fat::Options options;
        options.clock = fixed_clock;
        std::string error;
        auto v = fat::Volume::open_bytes(bytes, options, error);
        EXPECT_TRUE(v) << error;
        return v;
    }
};

TEST_P(FatFolderCache, AnswersStayThoseOfAFreshReadThroughOurOwnWrites) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(fat::format_bytes(bytes, std::uint64_t{GetParam()} * 1024, "CARD", error)) << error;
    auto v = open(bytes);
    ASSERT_TRUE(v);
    // More folders than are kept, one of them large enough to be indexed
    // and to grow past its clusters.
    std::vector<fat::Path> folders = {{}};
    for (int i = 0; i < 20; ++i) {
        fat::Path f = {"D" + std::to_string(i)};
        ASSERT_EQ(v->make_directory(f), Error::None);
        folders.push_back(f);
    }
    folders.push_back({"D0", "INNER"});
    ASSERT_EQ(v->make_directory(folders.back()), Error::None);

    std::mt19937 rng(7);
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    const auto name = [&](int i) { return "F" + std::to_string(i) + ".TXT"; };
    for (int step = 0; step < 900; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Most files go into D1, which so holds some hundred entries.
        const fat::Path& folder = pick(3) == 0 ? folders[pick(folders.size())] : folders[2];
        fat::Path file = folder;
        file.push_back(name(static_cast<int>(pick(160))));
        fat::Entry before;
        const bool exists = v->stat(file, before) == Error::None;
        switch (pick(6)) {
        case 0:
        case 1:
            EXPECT_EQ(put_file(*v, file, pattern(pick(3000), static_cast<std::uint32_t>(step))),
                      Error::None);
            break;
        case 2:
            if (exists) {
                EXPECT_EQ(v->remove(file), Error::None);
            }
            break;
        case 3: {
            fat::Path to = pick(2) == 0 ? folder : folders[pick(folders.size())];
            to.push_back(name(static_cast<int>(pick(160))));
            fat::Entry there;
            if (exists && v->stat(to, there) != Error::None) {
                EXPECT_EQ(v->rename(file, to), Error::None);
            }
            break;
        }
        case 4:
            if (exists) {
                EXPECT_EQ(v->set_attributes(file, static_cast<std::uint8_t>(
                                                      pick(2) != 0 ? fat::attr::kHidden : 0)),
                          Error::None);
            }
            break;
        default: {
            // A folder made and removed again, so its cluster serves anew.
            fat::Path inner = folder;
            inner.push_back("T" + std::to_string(step));
            if (v->make_directory(inner) == Error::None) {
                EXPECT_EQ(v->remove_directory(inner), Error::None);
            }
            break;
        }
        }
        if (step % 60 == 0 || step == 899) {
            auto fresh = open(bytes);
            ASSERT_TRUE(fresh);
            ASSERT_EQ(tree(*v), tree(*fresh));
        }
        fat::Entry now;
        auto fresh = open(bytes);
        ASSERT_TRUE(fresh);
        fat::Entry afresh;
        const Error e = v->stat(file, now);
        ASSERT_EQ(e, fresh->stat(file, afresh));
        if (e == Error::None) {
            EXPECT_EQ(described({now}), described({afresh}));
        }
    }
    std::vector<fat::Entry> many;
    ASSERT_EQ(v->list(folders[2], many), Error::None);
    EXPECT_GT(many.size(), 64U) << "the large folder is looked up by its index";
}

// The cache is the volume's own: bytes changed behind its back (which an
// image held exclusively never sees) show that a kept folder is not read
// again, and a write of ours to the folder brings it in step.
TEST_P(FatFolderCache, AKeptFolderIsNotReadAgain) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(fat::format_bytes(bytes, std::uint64_t{GetParam()} * 1024, "", error)) << error;
    auto v = open(bytes);
    ASSERT_TRUE(v);
    ASSERT_EQ(put_file(*v, {"A.TXT"}, "a"), Error::None);
    fat::Entry e;
    ASSERT_EQ(v->stat({"A.TXT"}, e), Error::None);
    std::vector<std::uint8_t> behind = bytes;
    auto other = open(behind);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->remove({"A.TXT"}), Error::None);
    other.reset();
    const std::vector<std::uint8_t> ours = bytes;
    bytes = behind; // A.TXT is gone from the image, not from what the volume keeps
    EXPECT_EQ(v->stat({"A.TXT"}, e), Error::None);
    bytes = ours;
    ASSERT_EQ(put_file(*v, {"B.TXT"}, "b"), Error::None);
    EXPECT_EQ(get_file(*v, {"B.TXT"}), "b");
    EXPECT_EQ(get_file(*v, {"A.TXT"}), "a");
}

INSTANTIATE_TEST_SUITE_P(Fat12AndFat16, FatFolderCache, ::testing::Values(2048U, 16384U));

} // namespace
