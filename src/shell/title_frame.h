#pragma once
// The record that hands the title bar the tool's bitmap and title. The
// title bar keeps the pointers, so what they point at lives for the run.

#include "titlebar/title_bar.h"

#include <cstdint>

namespace shell {

using TitleFrame = titlebar::TitleFrame;

// Loads the bitmap "ZORVELT_KB" into title_bitmap_buffer and hands the
// title bar a frame with it and the tool's title.
void set_up_title_frame(std::uint16_t flag);

// The frame last handed over: the title bar's copy.
const TitleFrame& title_frame();

} // namespace shell
