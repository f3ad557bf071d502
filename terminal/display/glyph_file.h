#pragma once
// Every glyph of the three fonts, rendered once and kept in a file: opening
// the 16- and 12-dot kanji fonts costs more than all else a short job draws,
// so a run maps the file and reads the few glyphs it draws instead. The build
// renders the file and installs it with the program (built_glyph_file); the
// user's cache folder keeps one only where that file does not fit the fonts
// found at run time. A file carries a key that changes with the font files
// and with the renderer (a changed font or a rebuilt renderer needs a new
// file); in the cache folder it is named after its key, built whole by the
// first run that misses it and takes its name only when complete.
//
// Kept: each font's single bytes 0x00-0xFF and the double-byte codes of
// every Shift-JIS lead byte with a trail of 0x40-0xFC, as bits, row by row.
// A code outside that set is no miss of the file: the caller renders it.

#include "display/display.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace terminal::display {

// One character's cell: a single byte one half-width cell wide, a
// double-byte character two, one line high.
inline constexpr int kCellSide = 8;

struct Glyph {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink; // width x height, 1 = drawn
    // An 8 x 8 glyph's rows as masks, a byte of 0xFF for each inked pixel in
    // memory order, so that a row goes down as one word.
    std::array<std::uint64_t, kCellSide> rows{};

    // Where pixel (x, y) lies in `ink`, and how many pixels it holds.
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
    std::size_t area() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    bool inked(int x, int y) const { return ink[at(x, y)] != 0; }
};

// The user's cache folder for glyph files ($XDG_CACHE_HOME/zorvelt/fonts,
// or ~/.cache/zorvelt/fonts); empty when neither is set.
std::filesystem::path font_cache_folder();

// The glyph file the build renders and an install puts beside the program:
// <program folder>/../share/zorvelt/glyphs.bin (build/<preset>/share/... in
// a build tree, /usr/share/... when installed); empty when the program's
// own path cannot be read.
std::filesystem::path built_glyph_file();

// Renders every glyph of the screen's fonts into `file`, keyed for the fonts
// found here and this renderer: what the build installs as
// built_glyph_file(). False, with the reason in `problem`, when a font is
// missing or the file cannot be written.
bool write_font_glyphs(const std::filesystem::path& file, std::string& problem);

class GlyphFile {
public:
    using Render = std::function<Glyph(Font font, std::uint16_t code)>;

    using KeyCheck = std::function<bool(const std::string& key)>;

    // `file` when it is whole and carries `key`; never renders.
    static std::unique_ptr<GlyphFile> map(const std::filesystem::path& file,
                                          const std::string& key);
    // `file` when it is whole and `good` takes its key; never renders.
    static std::unique_ptr<GlyphFile> map_if(const std::filesystem::path& file,
                                             const KeyCheck& good);
    // The newest file `folder` keeps whose key `good` takes; never renders.
    static std::unique_ptr<GlyphFile> find_kept(const std::filesystem::path& folder,
                                                const KeyCheck& good);
    // Renders every kept glyph into `file`, which takes its name only when
    // written whole; false when it cannot be written.
    static bool write(const std::filesystem::path& file, const std::string& key,
                      const Render& render);

    // The file of `key` in `folder`, built there with `render` when it is
    // missing or not whole; empty when it can be neither read nor made.
    static std::unique_ptr<GlyphFile> open(const std::filesystem::path& folder,
                                           const std::string& key, const Render& render);
    ~GlyphFile();
    GlyphFile(const GlyphFile&) = delete;
    GlyphFile& operator=(const GlyphFile&) = delete;

    // The glyph of `code`; false when the file does not keep that code.
    bool find(Font font, std::uint16_t code, Glyph& glyph) const;

    // Bytes of the glyphs of a whole file, past its key.
    static std::size_t glyph_bytes();

private:
    GlyphFile(const std::uint8_t* data, std::size_t size, std::size_t glyphs_at);
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_glyphs_at; // where the glyphs begin, after the key
};

} // namespace terminal::display
