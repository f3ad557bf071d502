#pragma once
// The record that hands the title bar the tool's bitmap and title. The
// title bar keeps the pointers, so what they point at lives for the run.

#include <cstdint>

namespace shell {

struct TitleFrame {
    std::uint16_t instance = 0;   // app_instance
    const void* bitmap = nullptr; // from service 92; null: none
    const char* title = nullptr;  // Shift-JIS, NUL-terminated; null: none
    std::uint16_t flag = 0;       // bit 0: show the clock as text
};

// Loads the bitmap "ZORVELT_KB" into title_bitmap_buffer and hands the
// title bar a frame with it and the tool's title.
void set_up_title_frame(std::uint16_t flag);

// The frame last handed over (the title bar's copy once it exists).
const TitleFrame& title_frame();

} // namespace shell
