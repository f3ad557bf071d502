#pragma once
// What a Display holds: the screen, the open contexts with their drawing
// state, and the named bitmaps. Shared by the files that implement Display.

#include "display/display.h"
#include "display/private/canvas.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

namespace display {

inline constexpr std::uint16_t kPenBlack = 0x0100;
inline constexpr std::uint16_t kColourBlack = 0x0100;
inline constexpr std::uint16_t kColourWindow = 0x0700;
inline constexpr std::uint16_t kColourWhite = 0x0F00;

// The drawing objects that are fonts; every other object value is a pen.
constexpr bool is_font_object(std::uint16_t object) {
    return object == static_cast<std::uint16_t>(Font::Console) ||
           object == static_cast<std::uint16_t>(Font::Title) ||
           object == static_cast<std::uint16_t>(Font::Button);
}

struct Context {
    bool memory = false;
    // Window contexts draw in client coordinates on the screen; memory
    // contexts on their own bitmap, from its top-left corner.
    int origin_x = 0;
    int origin_y = 0;
    Box clip{}; // in the surface's coordinates
    std::vector<std::uint8_t> bitmap;
    int bitmap_width = 0;
    int bitmap_height = 0;

    std::uint16_t font = static_cast<std::uint16_t>(Font::Title);
    std::uint16_t pen = kPenBlack;
    std::uint16_t draw_colour = kColourBlack;
    std::uint16_t background_colour = 0;
    bool background_set = false;
    std::uint16_t background_mode = 0;
    int position_x = 0;
    int position_y = 0;
};

struct NamedBitmap {
    std::string module; // lower case
    std::string name;   // upper case
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

std::string fold_case(std::string_view text, bool upper);

// Draws text with its top-left at (x, y) in canvas coordinates; `background`
// below 16 fills each cell's unused pixels with that grey. Returns the width.
int render_text(Canvas& canvas, const Box& clip, Font font, int x, int y,
                std::string_view sjis_text, std::uint8_t grey, int background);

} // namespace display

struct Display::Impl {
    std::vector<std::uint8_t> screen;
    std::map<platform::ContextHandle, display::Context> contexts;
    // The node of the last context closed, reused by the next one opened:
    // the console takes and releases a context for every character.
    std::map<platform::ContextHandle, display::Context>::node_type spare;
    platform::ContextHandle next_handle = 1;
    std::vector<display::NamedBitmap> bitmaps;
    ScreenTextObserver* text_observer = nullptr;

    Impl();
    display::Canvas screen_canvas();
    display::Canvas canvas_of(display::Context& context);
    display::Context* find(platform::ContextHandle handle);
    platform::ContextHandle add(display::Context context);
    const display::NamedBitmap* find_bitmap(std::string_view module, std::string_view name) const;

    // services.cpp: the drawing services by group; empty when `id` is not
    // one of the group's.
    std::optional<std::uint32_t> serve_contexts(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_drawing(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_bitmaps(platform::Service id, void* record);
};

} // namespace terminal
