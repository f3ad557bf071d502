#include "display/private/fonts.h"
#include "display/private/state.h"

namespace terminal::display {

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
        for (int ty = cell.top; ty <= cell.bottom; ++ty) {
            std::uint8_t* out = canvas.pixels + static_cast<std::size_t>(ty) *
                                                    static_cast<std::size_t>(canvas.width);
            for (int tx = cell.left; tx <= cell.right; ++tx) {
                if (glyph.inked(tx - left, ty - y)) {
                    out[tx] = grey;
                } else if (filled) {
                    out[tx] = fill;
                }
            }
        }
        left += glyph.width;
        pos += length;
    }
    return left - x;
}

} // namespace terminal::display
