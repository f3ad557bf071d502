#include "display/private/fonts.h"
#include "display/private/state.h"

#include <cstring>

namespace terminal::display {

namespace {

constexpr std::uint64_t kBytes = 0x0101010101010101ULL; // a byte in each of eight

// Multiplying by kBytes repeats one value in eight bytes, so grey 7 becomes 0x0707070707070707. A
// mask byte of 0xFF then picks grey and one of 0x00 picks fill.
std::uint64_t blend_row(std::uint64_t mask, std::uint8_t grey, std::uint8_t fill) {
    return (kBytes * grey & mask) | (kBytes * fill & ~mask);
}

} // namespace

int render_text(Canvas& canvas, const Box& clip, Font font, int x, int y,
                std::string_view sjis_text, std::uint8_t grey, int background) {
    FontSet& fonts = FontSet::shared();
    const bool filled = background >= 0 && background < 16;
    const auto fill = static_cast<std::uint8_t>(filled ? background : 0);
    int left = x;
    for (std::size_t pos = 0; pos < sjis_text.size();) {
        const std::size_t length = character_length(sjis_text, pos);
        const Glyph& glyph = fonts.glyph(font, character_code(sjis_text, pos, length));
        // The cell clipped once; inside it every pixel is written directly.
        const Box cell =
            intersect(intersect(Box{left, y, left + glyph.width - 1, y + glyph.height - 1}, clip),
                      canvas.bounds());
        const auto columns =
            static_cast<std::size_t>(cell.empty() || canvas.blind ? 0 : cell.right - cell.left + 1);
        for (int ty = cell.top; columns != 0 && ty <= cell.bottom; ++ty) {
            std::uint8_t* out = canvas.row(ty) + cell.left;
            const std::uint8_t* ink =
                glyph.ink.data() +
                static_cast<std::size_t>((ty - y) * glyph.width + (cell.left - left));
            if (filled && columns == kCellSide && glyph.width == kCellSide &&
                glyph.height == kCellSide) {
                // A whole console cell row: eight pixels in one word.
                const std::uint64_t row =
                    blend_row(glyph.rows[static_cast<std::size_t>(ty - y)], grey, fill);
                std::memcpy(out, &row, sizeof row);
            } else if (filled) {
                for (std::size_t i = 0; i < columns; ++i) {
                    out[i] = ink[i] != 0 ? grey : fill;
                }
            } else {
                for (std::size_t i = 0; i < columns; ++i) {
                    if (ink[i] != 0) {
                        out[i] = grey;
                    }
                }
            }
        }
        left += glyph.width;
        pos += length;
    }
    return left - x;
}

} // namespace terminal::display
