#pragma once
// The window system's rectangles: screen boxes are the display's, with
// the union and the widening the system adds.

#include "display/box.h"

namespace terminal::sys {

// Screen rectangles are the display's.
using display::Box;
using display::box_of;
using display::intersect;
using display::rect_of;
// The smallest box holding both; inline, since every context the console
// releases marks what lies above it.
inline Box unite(const Box& a, const Box& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}
Box inflate(const Box& a, int by);

} // namespace terminal::sys
