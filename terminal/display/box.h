#pragma once
// A rectangle of pixels with its edges included, as the screen, the
// drawing surfaces and the window system measure them. Empty when
// right < left or bottom < top.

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
Box intersect(const Box& a, const Box& b);

} // namespace terminal::display
