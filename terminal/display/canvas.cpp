#include "display/private/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace terminal::display {

namespace {

std::size_t index_of(const Canvas& canvas, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
           static_cast<std::size_t>(x);
}

} // namespace

void put_pixel(Canvas& canvas, const Box& clip, int x, int y, std::uint8_t grey) {
    if (clip.contains(x, y) && canvas.bounds().contains(x, y)) {
        canvas.pixels[index_of(canvas, x, y)] = grey;
    }
}

void fill_box(Canvas& canvas, const Box& clip, const Box& area, std::uint8_t grey) {
    const Box box = intersect(intersect(area, clip), canvas.bounds());
    if (box.empty()) {
        return;
    }
    const auto row_bytes = static_cast<std::size_t>(box.right - box.left + 1);
    for (int y = box.top; y <= box.bottom; ++y) {
        std::memset(canvas.pixels + index_of(canvas, box.left, y), grey, row_bytes);
    }
}

void draw_line(Canvas& canvas, const Box& clip, int x0, int y0, int x1, int y1, std::uint8_t grey) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int step_x = x0 < x1 ? 1 : -1;
    const int step_y = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        put_pixel(canvas, clip, x0, y0, grey);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y0 += step_y;
        }
    }
}

void copy_block(Canvas& target, const Box& clip, int x, int y, int width, int height,
                const Canvas& source, int source_x, int source_y) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Clip once: the source rectangle to its surface, then its image on the
    // target to the clip; what is left moves row by row.
    Box from = intersect(Box{source_x, source_y, source_x + width - 1, source_y + height - 1},
                         source.bounds());
    const int shift_x = x - source_x;
    const int shift_y = y - source_y;
    const Box to = intersect(
        intersect(clip, target.bounds()),
        Box{from.left + shift_x, from.top + shift_y, from.right + shift_x, from.bottom + shift_y});
    if (to.empty()) {
        return;
    }
    from = Box{to.left - shift_x, to.top - shift_y, to.right - shift_x, to.bottom - shift_y};
    const auto row_bytes = static_cast<std::size_t>(to.right - to.left + 1);
    const auto rows = static_cast<std::size_t>(to.bottom - to.top + 1);
    if (row_bytes == static_cast<std::size_t>(target.width) && target.width == source.width) {
        // Whole rows of equal surfaces lie in one piece (the console's
        // scroll): one move, which minds any overlap itself.
        std::memmove(target.pixels + index_of(target, 0, to.top),
                     source.pixels + index_of(source, 0, from.top), row_bytes * rows);
        return;
    }
    // On one surface a move downwards must start at the bottom row, so that
    // every row is read before it is overwritten; memmove handles overlap
    // within a row.
    const bool bottom_up = target.pixels == source.pixels && shift_y > 0;
    for (int i = 0; i <= to.bottom - to.top; ++i) {
        const int row = bottom_up ? to.bottom - to.top - i : i;
        std::memmove(target.pixels + index_of(target, to.left, to.top + row),
                     source.pixels + index_of(source, from.left, from.top + row), row_bytes);
    }
}

} // namespace terminal::display
