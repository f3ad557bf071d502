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
Box unite(const Box& a, const Box& b);
Box inflate(const Box& a, int by);

} // namespace terminal::sys
