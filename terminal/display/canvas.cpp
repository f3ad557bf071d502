#include "display/private/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace terminal::display {

namespace {

std::size_t index_of(const Canvas& canvas, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) +
           static_cast<std::size_t>(x);
}

} // namespace

Box intersect(const Box& a, const Box& b) {
    return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

void put_pixel(Canvas& canvas, const Box& clip, int x, int y, std::uint8_t grey) {
    if (clip.contains(x, y) && canvas.bounds().contains(x, y)) {
        canvas.pixels[index_of(canvas, x, y)] = grey;
    }
}

void fill_box(Canvas& canvas, const Box& clip, const Box& area, std::uint8_t grey) {
    const Box box = intersect(intersect(area, clip), canvas.bounds());
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            canvas.pixels[index_of(canvas, x, y)] = grey;
        }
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
    // Through a copy, so that overlapping moves on one surface read the old picture.
    const Box from = intersect(Box{source_x, source_y, source_x + width - 1, source_y + height - 1},
                               source.bounds());
    if (from.empty()) {
        return;
    }
    const int from_width = from.right - from.left + 1;
    std::vector<std::uint8_t> held;
    held.reserve(static_cast<std::size_t>(from_width) *
                 static_cast<std::size_t>(from.bottom - from.top + 1));
    for (int row = from.top; row <= from.bottom; ++row) {
        const std::uint8_t* start = source.pixels + index_of(source, from.left, row);
        held.insert(held.end(), start, start + from_width);
    }
    const Box to = intersect(clip, target.bounds());
    std::size_t at = 0;
    for (int row = from.top; row <= from.bottom; ++row) {
        for (int column = from.left; column <= from.right; ++column, ++at) {
            const int tx = x + (column - source_x);
            const int ty = y + (row - source_y);
            if (to.contains(tx, ty)) {
                target.pixels[index_of(target, tx, ty)] = held[at];
            }
        }
    }
}

} // namespace terminal::display
