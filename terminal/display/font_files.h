#pragma once
// The font files the screen's glyphs are rendered from, found on the host by
// what they are (family, style, pixel size, language) rather than where a
// package happens to put them, and the key that ties a glyph file to them.
//
// Asking fontconfig costs about 2 ms (it reads its whole configuration),
// half of a short job, so a run asks it only when it has glyphs to render: a
// glyph file is trusted as long as the files its key names are unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace terminal::display {

// The faces the three screen fonts are drawn from.
enum class FontFace : std::uint8_t {
    Misaki8,   // 8-dot gothic, Unicode: the console
    Ascii16,   // 16-dot gothic, Latin-1: the title font's ASCII
    Kana16,    // the same face in JIS X 0201: its half-width katakana
    Kanji16,   // the same face's kanji, in JIS X 0208
    Unicode16, // 16-dot, Unicode, Japanese forms: what the kanji face lacks
    Ascii12,   // 12-dot gothic: the button font's ASCII
    Kana12,
    Kanji12,
    Count
};
inline constexpr std::size_t kFontFaces = static_cast<std::size_t>(FontFace::Count);

struct FontFiles {
    // Each face's file; empty for a face that is not found.
    std::array<std::string, kFontFaces> paths;
    // One line for each face not found: what it is and the Debian package
    // that has it.
    std::vector<std::string> missing;
};

// Looks every face up: the Unicode faces through fontconfig; the Shinonome
// faces in JIS codes, which fontconfig cannot index (they have no Unicode
// map), in the X font index (fonts.dir) of the folder fontconfig found the
// same face's Latin-1 file in.
FontFiles find_font_files();

// What the glyphs depend on: this renderer's build and each face's file, its
// path, size and time.
std::string glyph_key(const std::array<std::string, kFontFaces>& paths);

// The face files a key names, when it names a file for every face; empty
// paths otherwise.
std::array<std::string, kFontFaces> files_of_key(const std::string& key);

// Whether a glyph file of `key` still draws what rendering now would: made
// by this renderer from files that are all still there, unchanged. Checked
// without fontconfig.
bool glyph_key_holds(const std::string& key);

} // namespace terminal::display
