#pragma once
// A grey pixel surface (the screen or a memory context's bitmap) and the
// primitive drawing steps on it. Every step clips to a box given in the
// surface's own coordinates, so nothing is ever written outside it.

#include "display/box.h"

#include <cstdint>
#include <vector>

namespace terminal::display {

struct Canvas {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    Box bounds() const { return Box{0, 0, width - 1, height - 1}; }
};

void put_pixel(Canvas& canvas, const Box& clip, int x, int y, std::uint8_t grey);
void fill_box(Canvas& canvas, const Box& clip, const Box& area, std::uint8_t grey);
// Both endpoints are drawn.
void draw_line(Canvas& canvas, const Box& clip, int x0, int y0, int x1, int y1, std::uint8_t grey);
// Copies width x height pixels; pixels whose source lies outside the source
// surface are left as they are. Source and target may be the same surface.
void copy_block(Canvas& target, const Box& clip, int x, int y, int width, int height,
                const Canvas& source, int source_x, int source_y);

} // namespace terminal::display
