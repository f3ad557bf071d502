#pragma once
// A grey pixel surface (the screen or a memory context's bitmap) and the
// primitive drawing steps on it. Every step clips to a box given in the
// surface's own coordinates, so nothing is ever written outside it.

#include "display/box.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace terminal::display {

struct Canvas {
    std::uint8_t* pixels = nullptr; // the surface's storage
    int width = 0;
    int height = 0;
    // Where each row lies, when the surface keeps a table of them (the
    // screen, whose scroll of whole rows moves the table instead of the
    // pixels); null: row y starts y * width bytes into `pixels`.
    std::uint8_t** rows = nullptr;
    // Nobody looks at it: every step clips and answers as it would, but
    // writes no pixel.
    bool blind = false;

    Box bounds() const { return Box{0, 0, width - 1, height - 1}; }
    std::uint8_t* row(int y) const {
        return rows != nullptr
                   ? rows[y]
                   : pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
};

void put_pixel(Canvas& canvas, const Box& clip, int x, int y, std::uint8_t grey);

// An 8 x 8 cell from its row masks (a byte of 0xFF for each inked pixel)
// with its top-left at (x, y): ink in `grey`, the rest in `fill`. False,
// drawing nothing, unless the cell lies whole inside the clip and the
// surface. Inline: the console draws one for each character it prints.
inline bool put_cell(Canvas& canvas, const Box& clip, int x, int y, const std::uint64_t* rows,
                     std::uint8_t grey, std::uint8_t fill) {
    constexpr int kSide = 8;
    if (x < clip.left || y < clip.top || x + kSide - 1 > clip.right ||
        y + kSide - 1 > clip.bottom || x < 0 || y < 0 || x + kSide > canvas.width ||
        y + kSide > canvas.height) {
        return false;
    }
    if (canvas.blind) {
        return true;
    }
    constexpr std::uint64_t kBytes = 0x0101010101010101ULL;
    const std::uint64_t ink = kBytes * grey;
    const std::uint64_t paper = kBytes * fill;
    for (int row = 0; row < kSide; ++row) {
        const std::uint64_t mask = rows[row];
        const std::uint64_t pixels = (ink & mask) | (paper & ~mask);
        std::memcpy(canvas.row(y + row) + x, &pixels, sizeof pixels);
    }
    return true;
}

void fill_box(Canvas& canvas, const Box& clip, const Box& area, std::uint8_t grey);
// Both endpoints are drawn.
void draw_line(Canvas& canvas, const Box& clip, int x0, int y0, int x1, int y1, std::uint8_t grey);
// Copies width x height pixels; pixels whose source lies outside the source
// surface are left as they are. Source and target may be the same surface.
void copy_block(Canvas& target, const Box& clip, int x, int y, int width, int height,
                const Canvas& source, int source_x, int source_y);

} // namespace terminal::display
