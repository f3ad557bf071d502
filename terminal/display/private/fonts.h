#pragma once
// The screen's three fonts as cell bitmaps: each character of Shift-JIS text
// becomes a glyph one cell (single byte) or two cells (double byte) wide and
// one line high, rendered once without anti-aliasing from the bitmap fonts of
// the host and kept. A character no font has becomes a hollow box.

#include "display/display.h"
#include "display/glyph_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::display {

// Cell height and the width of a single-byte cell; a double-byte character
// is two cells wide.
int font_height(Font font);
int font_half_width(Font font);

// The bytes of the character at `pos`: 2 for a lead byte with a byte after
// it, else 1.
std::size_t character_length(std::string_view sjis_text, std::size_t pos);

// A character code: the byte, or lead << 8 | trail.
std::uint16_t character_code(std::string_view sjis_text, std::size_t pos, std::size_t length);

// The renderer's build, first line of every glyph key: glyphs kept by
// another build are rendered anew.
std::string_view renderer_stamp();

// Process-wide, since the fonts never change; safe to use from any thread.
class FontSet {
public:
    static FontSet& shared();
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Valid for the rest of the run.
    const Glyph& glyph(Font font, std::uint16_t code);

    // Renders every glyph a glyph file keeps into `file`, keyed for the
    // fonts found now and this renderer (what the build installs); false,
    // with the reason in `problem`, when a font is missing or the file
    // cannot be written.
    bool write_glyph_file(const std::filesystem::path& file, std::string& problem);

private:
    FontSet();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace terminal::display
