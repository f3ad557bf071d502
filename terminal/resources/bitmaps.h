#pragma once
// The terminal's own pictures: the tool's title-bar bitmap among the
// application's resources, and the power and warning icons of the system's
// shared module. `add_builtin_bitmaps` registers them with a display, so that
// service 92 finds them by module and name.

#include "display/display.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace terminal {

// The module service 92 names for the system's shared pictures; the
// application's own resources have the empty module.
inline constexpr std::string_view kSharedPictureModule = "i:\\unishell.dll";

struct BuiltinBitmap {
    std::string_view module;
    std::string_view name;
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr; // grey levels 0-15, row by row
};

std::span<const BuiltinBitmap> builtin_bitmaps();

// Inline, so that this library needs nothing of the display's at link time.
inline void add_builtin_bitmaps(Display& display) {
    for (const BuiltinBitmap& bitmap : builtin_bitmaps()) {
        display.add_bitmap(bitmap.module, bitmap.name, bitmap.width, bitmap.height, bitmap.pixels);
    }
}

} // namespace terminal
