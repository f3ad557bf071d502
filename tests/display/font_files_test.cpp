// The screen's font files as the host's fontconfig finds them, the clear word
// a missing one gets, and the key that tells a glyph file still good.

#include "display/font_files.h"
#include "display/glyph_file.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using terminal::display::files_of_key;
using terminal::display::find_font_files;
using terminal::display::FontFace;
using terminal::display::glyph_key;
using terminal::display::glyph_key_holds;
using terminal::display::kFontFaces;

std::size_t at(FontFace face) {
    return static_cast<std::size_t>(face);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The key a glyph file carries, after its magic and the key's length.
std::string key_of_glyph_file(const fs::path& file) {
    const std::string bytes = read_file(file);
    if (bytes.size() < 12) {
        return {};
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        length |= std::size_t{static_cast<unsigned char>(bytes[8 + i])} << (8 * i);
    }
    return bytes.substr(12, length);
}

class FontFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("zorvelt-fonts-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "fonts");
    }
    void TearDown() override {
        ::unsetenv("FONTCONFIG_FILE");
        fs::remove_all(m_folder);
    }

    // From here on fontconfig knows only the fonts put into fonts/.
    void use_only_own_fonts() {
        const fs::path config = m_folder / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>"
                              << (m_folder / "fonts").string() << "</dir>\n<cachedir>"
                              << (m_folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
        ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    }

    fs::path m_folder;
};

// Every face is there (the build needs them all), the JIS-coded faces beside
// their Latin-1 one, and they are the files the built glyph file was rendered
// from: a lookup that found other files would make every run render anew.
TEST_F(FontFilesTest, EveryFaceIsFoundAndIsWhatTheBuildRenderedFrom) {
    const auto found = find_font_files();
    ASSERT_TRUE(found.missing.empty()) << found.missing.front();
    for (const std::string& path : found.paths) {
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    for (const auto& [latin, kana, kanji] :
         {std::tuple{FontFace::Ascii16, FontFace::Kana16, FontFace::Kanji16},
          std::tuple{FontFace::Ascii12, FontFace::Kana12, FontFace::Kanji12}}) {
        const fs::path folder = fs::path(found.paths[at(latin)]).parent_path();
        EXPECT_EQ(fs::path(found.paths[at(kana)]).parent_path(), folder);
        EXPECT_EQ(fs::path(found.paths[at(kanji)]).parent_path(), folder);
        EXPECT_NE(found.paths[at(kana)], found.paths[at(kanji)]);
    }
    EXPECT_NE(found.paths[at(FontFace::Ascii16)], found.paths[at(FontFace::Ascii12)]);
    const std::string built_key = key_of_glyph_file(ZORVELT_BUILT_GLYPHS);
    EXPECT_EQ(files_of_key(built_key), found.paths);
    EXPECT_TRUE(glyph_key_holds(built_key));
    EXPECT_EQ(glyph_key(found.paths), built_key);
}

// What fontconfig is shown decides what is found; a face it lacks is named
// with the package that has it, and the glyph file is not built without it.
TEST_F(FontFilesTest, AMissingFaceIsNamedWithItsPackage) {
    const auto host = find_font_files();
    ASSERT_TRUE(host.missing.empty());
    use_only_own_fonts();

    auto found = find_font_files();
    EXPECT_EQ(found.missing.size(), kFontFaces);
    std::string all;
    for (const std::string& line : found.missing) {
        all += line + "\n";
    }
    for (const char* package : {"fonts-misaki", "xfonts-shinonome", "fonts-unifont"}) {
        EXPECT_NE(all.find(package), std::string::npos) << all;
    }
    std::string problem;
    EXPECT_FALSE(terminal::display::write_font_glyphs(m_folder / "glyphs.bin", problem));
    EXPECT_NE(problem.find("MisakiGothic"), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(m_folder / "glyphs.bin"));

    // The 8-dot face and the 16-dot Latin-1 one, found where they now are;
    // without the folder's X index the JIS-coded faces beside it are not.
    const auto copy = [&](FontFace face) {
        const fs::path to = m_folder / "fonts" / fs::path(host.paths[at(face)]).filename();
        fs::copy_file(host.paths[at(face)], to);
        return to.string();
    };
    const std::string misaki = copy(FontFace::Misaki8);
    const std::string latin16 = copy(FontFace::Ascii16);
    const std::string kana16 = copy(FontFace::Kana16);
    const std::string kanji16 = copy(FontFace::Kanji16);
    found = find_font_files();
    EXPECT_EQ(found.paths[at(FontFace::Misaki8)], misaki);
    EXPECT_EQ(found.paths[at(FontFace::Ascii16)], latin16);
    EXPECT_EQ(found.paths[at(FontFace::Kana16)], "");
    EXPECT_EQ(found.paths[at(FontFace::Kanji16)], "");
    EXPECT_EQ(found.missing.size(), kFontFaces - 2);

    // With it, they are the entries of the same face in their charsets.
    std::ofstream index(m_folder / "fonts" / "fonts.dir");
    index << "4\n"
          << fs::path(kanji16).filename().string()
          << " -Shinonome-Gothic-Medium-R-Normal--16-150-75-75-C-160-JISX0208.1990-0\n"
          << fs::path(latin16).filename().string()
          << " -shinonome-gothic-medium-r-normal--16-150-75-75-c-80-iso8859-1\n"
          << "elsewhere.pcf.gz -shinonome-gothic-bold-r-normal--16-150-75-75-c-80-jisx0201.1976-0\n"
          << fs::path(kana16).filename().string()
          << " -shinonome-gothic-medium-r-normal--16-150-75-75-c-80-jisx0201.1976-0\n";
    index.close();
    found = find_font_files();
    EXPECT_EQ(found.paths[at(FontFace::Kana16)], kana16);
    EXPECT_EQ(found.paths[at(FontFace::Kanji16)], kanji16);
    EXPECT_EQ(found.missing.size(), kFontFaces - 4);
}

// A glyph file is good while its key names a file for every face and each is
// unchanged; anything else sends the run to fontconfig and the renderer.
TEST_F(FontFilesTest, AKeyHoldsOnlyWhileItsFilesAreUnchanged) {
    std::array<std::string, kFontFaces> paths;
    for (std::size_t i = 0; i < kFontFaces; ++i) {
        paths[i] = (m_folder / "fonts" / ("face " + std::to_string(i) + ".pcf.gz")).string();
        std::ofstream(paths[i]) << "face " << i;
    }
    const std::string key = glyph_key(paths);
    EXPECT_TRUE(glyph_key_holds(key));
    EXPECT_EQ(files_of_key(key), paths) << "a path with a blank in it too";

    const std::string first_line = key.substr(0, key.find('\n'));
    const std::string rest = key.substr(key.find('\n'));
    struct Case {
        const char* what;
        std::string key;
    };
    const Case cases[] = {
        {"another renderer", "renderer Jan  1 2000 00:00:00" + rest},
        {"a face missing", first_line + rest.substr(0, rest.rfind('\n')) + "\n(no file)"},
        {"a face too few", key.substr(0, key.rfind('\n'))},
        {"a face too many", key + "\n" + paths[0] + " 6 0"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(glyph_key_holds(c.key)) << c.what;
    }

    std::ofstream(paths[at(FontFace::Kanji12)], std::ios::app) << " grown";
    EXPECT_FALSE(glyph_key_holds(key)) << "a changed size";
    const std::string grown = glyph_key(paths);
    EXPECT_TRUE(glyph_key_holds(grown));
    fs::last_write_time(paths[0], fs::last_write_time(paths[0]) - std::chrono::hours(1));
    EXPECT_FALSE(glyph_key_holds(grown)) << "a changed time";
    fs::remove(paths[at(FontFace::Unicode16)]);
    EXPECT_FALSE(glyph_key_holds(glyph_key(paths))) << "a file gone";
}

} // namespace
