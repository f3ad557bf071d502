#pragma once
// A rectangle of pixels with its edges included, as the screen, the
// drawing surfaces and the window system measure them. Empty when
// right < left or bottom < top.

#include "platform/types.h"

#include <cstdint>

namespace terminal::display {

struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// The part both share; empty when they do not meet.
inline Box intersect(const Box& a, const Box& b) {
    return Box{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
               a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The services' rectangles carry the same edges in 16 bits.
inline Box box_of(const platform::Rect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

inline platform::Rect rect_of(const Box& box) {
    return {static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
            static_cast<std::int16_t>(box.right), static_cast<std::int16_t>(box.bottom)};
}

} // namespace terminal::display
