#pragma once
// What a Display holds: the screen, the open contexts with their drawing
// state, and the named bitmaps. Shared by the files that implement Display.

#include "display/display.h"
#include "display/private/canvas.h"
#include "platform/service_args.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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

// All of a context but a memory context's picture, in one plain record so
// that a context is made fresh with one copy.
struct ContextState {
    bool memory = false;
    // Window contexts draw in client coordinates on the screen; memory
    // contexts on their own bitmap, from its top-left corner.
    int origin_x = 0;
    int origin_y = 0;
    Box clip{}; // in the surface's coordinates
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
    // What the context's drawing reached, in the surface's coordinates.
    Box touched{};
};

struct Context : ContextState {
    std::vector<std::uint8_t> bitmap;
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
    struct OpenContext {
        platform::ContextHandle handle = 0; // 0: a free place
        display::Context context;
    };

    // Made white when it is first drawn on or looked at: a blind run never
    // touches it, so it is never made.
    std::vector<std::uint8_t> screen;
    // Where each row of the screen lies in `screen`: a scroll of whole rows
    // moves these instead of the pixels.
    std::array<std::uint8_t*, kScreenHeight> screen_rows{};
    // The contexts in a flat array whose free places are taken again, since
    // only a few are open at a time: the console holds one for a run and
    // takes and releases another for every character.
    std::vector<OpenContext> contexts;
    platform::ContextHandle next_handle = 1;
    std::vector<display::NamedBitmap> bitmaps;
    ScreenTextObserver* text_observer = nullptr;
    bool blind = false; // see Display::set_blind
    // The console font's single-byte cells as row masks, found once.
    std::array<const std::uint64_t*, 256> console_cells{};

    // The screen, made now if it is not yet.
    void make_screen();
    display::Canvas screen_canvas() {
        if (!blind) {
            make_screen();
        }
        return display::Canvas{screen.data(), kScreenWidth, kScreenHeight,
                               screen.empty() ? nullptr : screen_rows.data(), blind};
    }
    display::Canvas canvas_of(display::Context& context) {
        if (context.memory) {
            return display::Canvas{context.bitmap.data(), context.bitmap_width,
                                   context.bitmap_height, nullptr, blind};
        }
        return screen_canvas();
    }
    OpenContext* find_open(platform::ContextHandle handle) {
        if (handle == 0) {
            return nullptr;
        }
        for (OpenContext& open : contexts) {
            if (open.handle == handle) {
                return &open;
            }
        }
        return nullptr;
    }
    display::Context* find(platform::ContextHandle handle) {
        OpenContext* open = find_open(handle);
        return open != nullptr ? &open->context : nullptr;
    }
    // A fresh context under a new handle, its drawing state the default.
    std::pair<platform::ContextHandle, display::Context*> add();
    // False when `handle` is not open.
    bool remove(platform::ContextHandle handle);
    const display::NamedBitmap* find_bitmap(std::string_view module, std::string_view name) const;
    const std::uint64_t* console_cell(std::uint8_t byte) {
        const std::uint64_t* rows = console_cells[byte];
        return rows != nullptr ? rows : first_console_cell(byte);
    }
    const std::uint64_t* first_console_cell(std::uint8_t byte);

    // services.cpp: one for each drawing service, answering as it does.
    std::uint32_t make_memory_context();
    std::uint32_t delete_memory_context(const platform::args::DeleteMemoryContext& call);
    std::uint32_t select_object(const platform::args::SelectObject& call);
    std::uint32_t set_background_colour(const platform::args::SetBackgroundColor& call);
    std::uint32_t set_background_mode(const platform::args::SetBackgroundMode& call);
    std::uint32_t set_draw_colour(const platform::args::SetDrawColor& call);
    std::uint32_t move_to(const platform::args::MoveTo& call);
    std::uint32_t fill_rect(const platform::args::FillRect& call);
    std::uint32_t line_to(const platform::args::LineTo& call);
    std::uint32_t block_copy(const platform::args::BlockCopy& call);
    std::uint32_t draw_text(const platform::args::DrawText& call);
    bool draw_console_byte(const platform::args::DrawText& call);
    std::uint32_t put_bitmap(const platform::args::PutBitmap& call);
    std::uint32_t load_bitmap(platform::args::LoadBitmap& call) const;
};

// Inline, as the console takes and releases a context for every character.
inline std::pair<platform::ContextHandle, display::Context*> Display::Impl::add() {
    // Handles are never 0 and never one still open; a closed one is not
    // handed out again before the numbers come round. One pass looks for
    // both the handle and a free place.
    OpenContext* place = nullptr;
    for (;;) {
        if (next_handle == 0) {
            ++next_handle;
        }
        bool taken = false;
        place = nullptr;
        for (OpenContext& open : contexts) {
            if (open.handle == next_handle) {
                taken = true;
                break;
            }
            if (open.handle == 0 && place == nullptr) {
                place = &open;
            }
        }
        if (!taken) {
            break;
        }
        ++next_handle;
    }
    if (place == nullptr) {
        place = &contexts.emplace_back();
    } else {
        // A window context's place holds no picture; a memory context's
        // went when it was deleted.
        static_cast<display::ContextState&>(place->context) = display::ContextState{};
    }
    place->handle = next_handle++;
    return {place->handle, &place->context};
}

inline bool Display::Impl::remove(platform::ContextHandle handle) {
    OpenContext* open = find_open(handle);
    if (open == nullptr) {
        return false;
    }
    open->handle = 0;
    // A memory context's picture goes with it.
    if (open->context.memory) {
        std::vector<std::uint8_t>().swap(open->context.bitmap);
    }
    return true;
}

} // namespace terminal
