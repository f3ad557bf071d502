#include "display/private/fonts.h"
#include "display/private/state.h"

namespace terminal::display {

int render_text(Canvas& canvas, const Box& clip, Font font, int x, int y,
                std::string_view sjis_text, std::uint8_t grey, int background) {
    FontSet& fonts = FontSet::shared();
    int left = x;
    for (std::size_t pos = 0; pos < sjis_text.size();) {
        const std::size_t length = character_length(sjis_text, pos);
        const Glyph& glyph = fonts.glyph(font, character_code(sjis_text, pos, length));
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                if (glyph.inked(column, row)) {
                    put_pixel(canvas, clip, left + column, y + row, grey);
                } else if (background >= 0 && background < 16) {
                    put_pixel(canvas, clip, left + column, y + row,
                              static_cast<std::uint8_t>(background));
                }
            }
        }
        left += glyph.width;
        pos += length;
    }
    return left - x;
}

} // namespace terminal::display
