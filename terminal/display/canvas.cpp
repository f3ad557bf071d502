#include "display/private/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace terminal::display {

namespace {

// The most rows one move of a row table takes: the screen's height.
constexpr int kMaxShiftedRows = 240;

std::uint8_t* at(const Canvas& canvas, int x, int y) {
    return canvas.row(y) + x;
}

// Rows top-bottom of a surface with a row table take what the rows `shift`
// above (negative) or below them held, by moving the table: only the rows
// uncovered, which keep what they had, are copied, into the storage of the
// rows written over without being read.
void shift_rows(Canvas& canvas, int top, int bottom, int shift) {
    const auto count = static_cast<std::size_t>(bottom - top) + 1;
    const int by = shift < 0 ? -shift : shift;
    const auto moved = static_cast<std::size_t>(by);
    const auto row_bytes = static_cast<std::size_t>(canvas.width);
    std::uint8_t** rows = canvas.rows;
    std::uint8_t* spare[kMaxShiftedRows];
    if (shift < 0) {
        // Up: the rows below the moved ones are uncovered.
        std::memcpy(spare, rows + top, sizeof(spare[0]) * moved);
        std::memmove(rows + top, rows + top + by, sizeof(rows[0]) * count);
        for (int i = 0; i < by; ++i) {
            const int uncovered = bottom + 1 + i;
            // Its old storage now holds row `uncovered - by`.
            std::memcpy(spare[i], rows[uncovered - by], row_bytes);
            rows[uncovered] = spare[i];
        }
    } else {
        // Down: the rows above the moved ones are uncovered.
        std::memcpy(spare, rows + bottom - by + 1, sizeof(spare[0]) * moved);
        std::memmove(rows + top, rows + top - by, sizeof(rows[0]) * count);
        for (int i = 0; i < by; ++i) {
            const int uncovered = top - by + i;
            std::memcpy(spare[i], rows[uncovered + by], row_bytes);
            rows[uncovered] = spare[i];
        }
    }
}

} // namespace

void put_pixel(Canvas& canvas, const Box& clip, int x, int y, std::uint8_t grey) {
    if (clip.contains(x, y) && canvas.bounds().contains(x, y)) {
        *at(canvas, x, y) = grey;
    }
}

void fill_box(Canvas& canvas, const Box& clip, const Box& area, std::uint8_t grey) {
    const Box box = intersect(intersect(area, clip), canvas.bounds());
    if (box.empty()) {
        return;
    }
    const auto row_bytes = static_cast<std::size_t>(box.right - box.left) + 1;
    for (int y = box.top; y <= box.bottom; ++y) {
        std::memset(at(canvas, box.left, y), grey, row_bytes);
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
    const auto row_bytes = static_cast<std::size_t>(to.right - to.left) + 1;
    const int rows = to.bottom - to.top + 1;
    const bool same = target.pixels == source.pixels;
    const bool whole_rows =
        row_bytes == static_cast<std::size_t>(target.width) && target.width == source.width;
    const int by = shift_y < 0 ? -shift_y : shift_y;
    if (same && whole_rows && target.rows != nullptr && by > 0 && by < rows &&
        by <= kMaxShiftedRows) {
        // Whole rows moving within the screen (the console's scroll): the
        // row table moves instead of the pixels.
        shift_rows(target, to.top, to.bottom, shift_y);
        return;
    }
    if (whole_rows && target.rows == nullptr && source.rows == nullptr) {
        // Whole rows of plain surfaces lie in one piece: one move, which
        // minds any overlap itself.
        std::memmove(at(target, 0, to.top), at(source, 0, from.top),
                     row_bytes * static_cast<std::size_t>(rows));
        return;
    }
    // On one surface a move downwards must start at the bottom row, so that
    // every row is read before it is overwritten; memmove handles overlap
    // within a row.
    const bool bottom_up = same && shift_y > 0;
    for (int i = 0; i < rows; ++i) {
        const int row = bottom_up ? rows - 1 - i : i;
        std::memmove(at(target, to.left, to.top + row), at(source, from.left, from.top + row),
                     row_bytes);
    }
}

} // namespace terminal::display
