// The glyphs kept between runs: what a run reads back is what the renderer
// drew, a second run renders nothing, and a changed key, a damaged file or a
// folder that cannot be written never gives wrong glyphs.

#include "display/glyph_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using terminal::Font;
using terminal::display::Glyph;
using terminal::display::GlyphFile;

// The cells of the screen's fonts: half width x height.
std::pair<int, int> cell_of(Font font) {
    switch (font) {
    case Font::Console:
        return {8, 8};
    case Font::Title:
        return {8, 16};
    case Font::Button:
        return {6, 12};
    }
    return {8, 8};
}

// A renderer whose every glyph differs, and that counts what it draws.
struct FakeRenderer {
    int calls = 0;
    int salt = 0;
    Glyph operator()(Font font, std::uint16_t code) {
        ++calls;
        const auto [half, height] = cell_of(font);
        Glyph g;
        g.width = half * (code > 0xFF ? 2 : 1);
        g.height = height;
        for (int i = 0; i < g.width * g.height; ++i) {
            const unsigned mix = code * 2654435761U + static_cast<unsigned>(i) * 40503U +
                                 static_cast<unsigned>(font) + static_cast<unsigned>(salt);
            g.ink.push_back((mix >> 13) % 3 == 0 ? 1 : 0);
        }
        return g;
    }
};

class GlyphFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("zorvelt-glyphs-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::unique_ptr<GlyphFile> open(FakeRenderer& renderer, const std::string& key = "fonts A") {
        return GlyphFile::open(m_folder, key,
                               [&renderer](Font f, std::uint16_t c) { return renderer(f, c); });
    }

    fs::path only_file() const {
        fs::path found;
        for (const auto& e : fs::directory_iterator(m_folder)) {
            found = e.path();
        }
        return found;
    }

    fs::path m_folder;
};

const std::uint16_t kKept[] = {0x00,   0x20,   0x41,   0x7E,   0xA1,   0xDF,   0xFF,
                               0x8140, 0x829F, 0x889F, 0x9FFC, 0xE040, 0xEAA4, 0xFCFC};
// Outside what the file keeps: the caller renders these itself.
const std::uint16_t kNotKept[] = {0x8120, 0x813F, 0x81FD, 0xA0A1, 0x4142, 0xFD40};

TEST_F(GlyphFileTest, GivesBackWhatTheRendererDrew) {
    FakeRenderer renderer;
    const auto file = open(renderer);
    ASSERT_NE(file, nullptr);
    EXPECT_GT(renderer.calls, 3 * 11000) << "every kept code of the three fonts";
    FakeRenderer expected;
    for (const Font font : {Font::Console, Font::Title, Font::Button}) {
        for (const std::uint16_t code : kKept) {
            SCOPED_TRACE(testing::Message()
                         << "font " << static_cast<int>(font) << " code 0x" << std::hex << code);
            Glyph got;
            ASSERT_TRUE(file->find(font, code, got));
            const Glyph want = expected(font, code);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            EXPECT_EQ(got.ink, want.ink);
        }
        for (const std::uint16_t code : kNotKept) {
            Glyph got;
            EXPECT_FALSE(file->find(font, code, got)) << std::hex << code;
        }
    }
}

TEST_F(GlyphFileTest, ALaterRunReadsTheFileAndRendersNothing) {
    FakeRenderer first;
    ASSERT_NE(open(first), nullptr);
    FakeRenderer second;
    second.salt = 1; // would draw other glyphs, were it asked
    const auto file = open(second);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(second.calls, 0);
    Glyph got;
    ASSERT_TRUE(file->find(Font::Title, 0x889F, got));
    EXPECT_EQ(got.ink, FakeRenderer{}(Font::Title, 0x889F).ink);
}

TEST_F(GlyphFileTest, AnotherKeyOrADamagedFileIsRenderedAnew) {
    FakeRenderer first;
    ASSERT_NE(open(first), nullptr);
    const fs::path kept = only_file();

    FakeRenderer changed;
    changed.salt = 2;
    auto file = open(changed, "fonts B");
    ASSERT_NE(file, nullptr);
    EXPECT_GT(changed.calls, 0) << "a changed font or renderer makes a file of its own";
    Glyph got;
    ASSERT_TRUE(file->find(Font::Button, 0x41, got));
    EXPECT_EQ(got.ink, changed(Font::Button, 0x41).ink);

    // A file cut short, as by a full disk, is never read: it is made again.
    fs::resize_file(kept, fs::file_size(kept) / 2);
    FakeRenderer again;
    again.salt = 3;
    file = open(again);
    ASSERT_NE(file, nullptr);
    EXPECT_GT(again.calls, 0);
    ASSERT_TRUE(file->find(Font::Console, 0x41, got));
    EXPECT_EQ(got.ink, again(Font::Console, 0x41).ink);
}

TEST_F(GlyphFileTest, OnlyTheNewestFewFilesAreKept) {
    std::ofstream(m_folder.string() + "-unrelated") << "x";
    for (int build = 0; build < 7; ++build) {
        FakeRenderer renderer;
        ASSERT_NE(open(renderer, "build " + std::to_string(build)), nullptr);
        // Apart in time, as builds are, so the newest are told apart.
        const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(7 - build);
        for (const auto& e : fs::directory_iterator(m_folder)) {
            if (fs::last_write_time(e.path()) > stamp) {
                fs::last_write_time(e.path(), stamp);
            }
        }
    }
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(m_folder)) {
        kept.push_back(e.path());
    }
    EXPECT_EQ(kept.size(), 4U);
    // The newest is among them: a later run reads it and renders nothing.
    FakeRenderer later;
    ASSERT_NE(open(later, "build 6"), nullptr);
    EXPECT_EQ(later.calls, 0);
    fs::remove(m_folder.string() + "-unrelated");
}

TEST_F(GlyphFileTest, NothingIsRenderedWhereNoFileCanBeKept) {
    std::ofstream(m_folder.string() + "-file") << "x"; // a file where a folder should be
    FakeRenderer renderer;
    EXPECT_EQ(GlyphFile::open(m_folder.string() + "-file/fonts", "fonts A",
                              [&renderer](Font f, std::uint16_t c) { return renderer(f, c); }),
              nullptr);
    EXPECT_EQ(GlyphFile::open({}, "fonts A",
                              [&renderer](Font f, std::uint16_t c) { return renderer(f, c); }),
              nullptr);
    EXPECT_EQ(renderer.calls, 0) << "a build no run could keep would cost every run";
    fs::remove(m_folder.string() + "-file");
}

// A run that cannot name the key it wants asks of each kept file whether its
// key is good, the newest first; a file not whole is not even asked about.
TEST_F(GlyphFileTest, TheNewestKeptFileWithAGoodKeyIsFound) {
    FakeRenderer older;
    ASSERT_NE(open(older, "fonts A"), nullptr);
    const fs::path file_a = only_file();
    fs::last_write_time(file_a, fs::last_write_time(file_a) - std::chrono::hours(1));
    FakeRenderer newer;
    newer.salt = 5;
    ASSERT_NE(open(newer, "fonts B"), nullptr);

    const auto glyph_of = [](const std::unique_ptr<GlyphFile>& file) {
        Glyph got;
        EXPECT_TRUE(file->find(Font::Title, 0x889F, got));
        return got.ink;
    };
    std::vector<std::string> asked;
    const auto any_font = [&asked](const std::string& key) {
        asked.push_back(key);
        return key.starts_with("fonts ");
    };
    auto kept = GlyphFile::find_kept(m_folder, any_font);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(glyph_of(kept), newer(Font::Title, 0x889F).ink);
    EXPECT_EQ(asked, std::vector<std::string>{"fonts B"});

    kept = GlyphFile::find_kept(m_folder, [](const std::string& key) { return key == "fonts A"; });
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(glyph_of(kept), older(Font::Title, 0x889F).ink);

    asked.clear();
    EXPECT_EQ(GlyphFile::find_kept(m_folder,
                                   [&asked](const std::string& key) {
                                       asked.push_back(key);
                                       return false;
                                   }),
              nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"fonts B", "fonts A"}));

    fs::resize_file(file_a, fs::file_size(file_a) - 1);
    asked.clear();
    EXPECT_EQ(GlyphFile::map_if(file_a, any_font), nullptr);
    EXPECT_TRUE(asked.empty()) << "a file cut short is not read";
    EXPECT_EQ(GlyphFile::find_kept(m_folder / "missing", any_font), nullptr);
}

// What a build installs: mapped only when whole and of the same key, and
// never rendered by the run that reads it.
TEST_F(GlyphFileTest, AWrittenFileIsMappedOnlyWithItsKeyAndWhole) {
    const fs::path file = m_folder / "share" / "glyphs.bin";
    FakeRenderer renderer;
    ASSERT_TRUE(GlyphFile::write(file, "fonts A",
                                 [&renderer](Font f, std::uint16_t c) { return renderer(f, c); }));
    EXPECT_GT(renderer.calls, 0);
    auto mapped = GlyphFile::map(file, "fonts A");
    ASSERT_NE(mapped, nullptr);
    Glyph got;
    ASSERT_TRUE(mapped->find(Font::Title, 0x829F, got));
    EXPECT_EQ(got.ink, FakeRenderer{}(Font::Title, 0x829F).ink);
    EXPECT_EQ(GlyphFile::map(file, "fonts B"), nullptr) << "rendered from other fonts";
    EXPECT_EQ(GlyphFile::map(m_folder / "missing.bin", "fonts A"), nullptr);
    fs::resize_file(file, fs::file_size(file) - 1);
    EXPECT_EQ(GlyphFile::map(file, "fonts A"), nullptr) << "not whole";
    EXPECT_EQ(GlyphFile::map({}, "fonts A"), nullptr);
}

// The file the build rendered is what the fonts and the renderer give now:
// a build that skipped it, or keyed it otherwise, would leave every run to
// render its own.
TEST_F(GlyphFileTest, TheBuildRendersTheFileTheProgramReads) {
    const fs::path fresh = m_folder / "glyphs.bin";
    std::string problem;
    ASSERT_TRUE(terminal::display::write_font_glyphs(fresh, problem)) << problem;
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string built = bytes(ZORVELT_BUILT_GLYPHS);
    ASSERT_FALSE(built.empty()) << ZORVELT_BUILT_GLYPHS;
    EXPECT_TRUE(built == bytes(fresh)) << "the built file differs from a fresh rendering";
}

} // namespace
