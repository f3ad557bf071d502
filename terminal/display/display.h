#pragma once
// The terminal's screen: a 640 x 240 grey framebuffer, the drawing contexts
// the device services hand out, the fonts (0x5000 console 8 x 8, 0x3000
// title and lists, 0x2000 buttons and clock) drawn from Shift-JIS text, the
// named bitmaps, and PNG output. The window system owns windows; it opens a
// context for a window's client area and forwards the drawing services here.

#include "platform/service.h"
#include "platform/types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace terminal {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 240;

// Grey levels 0 (black) to 15 (white), as the drawing services' colour
// values carry them in their high byte (0x0F00 white, 0x0700 light grey).
constexpr std::uint8_t grey_of_colour(std::uint16_t colour) {
    return static_cast<std::uint8_t>((colour >> 8) & 0x0F);
}

enum class Font : std::uint16_t { Console = 0x5000, Title = 0x3000, Button = 0x2000 };

// Told what the drawing services put on the screen, for a part that follows
// the text a program prints there (the console rows of an archiver run).
// Drawing into memory contexts and the system's own drawing are not told.
class ScreenTextObserver {
public:
    virtual ~ScreenTextObserver() = default;
    // Service 96 drew Shift-JIS `text` in `font` with its top-left at (x, y).
    virtual void text_drawn(Font font, int x, int y, std::string_view text) = 0;
    // Service 66 filled `area` (edges included).
    virtual void area_filled(const platform::Rect& area) = 0;
    // The pixels inside `area` moved by dy.
    virtual void area_scrolled(const platform::Rect& area, int dy) = 0;
};

class Display {
public:
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Contexts. A window context draws in client coordinates, with
    // `client` its client area on the screen and `clip` (screen
    // coordinates, edges included) the part it may touch.
    platform::ContextHandle open_window_context(const platform::Rect& client,
                                                const platform::Rect& clip);
    void close_context(platform::ContextHandle context);
    // The part of the screen the context's drawing reached (edges
    // included); empty (right < left) when it drew nothing.
    platform::Rect drawn_area(platform::ContextHandle context) const;

    // The drawing services served here: 66, 67, 68, 71, 72, 73, 74, 77, 81,
    // 82, 88, 90, 92 and 96. `call` answers as the service does. Inline:
    // the window system asks it of every service it is handed.
    static constexpr bool serves(platform::Service id) {
        switch (id) {
        case platform::Service::FillRect:
        case platform::Service::MakeMemoryContext:
        case platform::Service::DeleteMemoryContext:
        case platform::Service::PutBitmap:
        case platform::Service::SelectObject:
        case platform::Service::SetBackgroundColor:
        case platform::Service::SetBackgroundMode:
        case platform::Service::SetDrawColor:
        case platform::Service::LineTo:
        case platform::Service::MoveTo:
        case platform::Service::BlockCopy:
        case platform::Service::BitmapSize:
        case platform::Service::LoadBitmap:
        case platform::Service::DrawText:
            return true;
        default:
            return false;
        }
    }
    std::uint32_t call(platform::Service id, void* record);

    // Drawing for the window system itself (frames, controls, boxes), in
    // screen coordinates; rectangles include their right and bottom edges.
    void fill(const platform::Rect& area, std::uint8_t grey);
    void frame(const platform::Rect& area, std::uint8_t grey);
    void line(int x0, int y0, int x1, int y1, std::uint8_t grey);
    // Draws Shift-JIS text with its top-left at (x, y); returns its width.
    int draw_text(Font font, int x, int y, std::string_view sjis_text, std::uint8_t grey,
                  const platform::Rect* clip = nullptr);
    int text_width(Font font, std::string_view sjis_text) const;
    int line_height(Font font) const;
    // Moves the picture inside `area` by dy (negative: up); it lands
    // wherever the move takes it within `clip`, also outside `area`.
    // Uncovered pixels keep what they had, as the system's scroll does
    // before it repaints.
    void scroll(const platform::Rect& area, int dy, const platform::Rect& clip);

    // Null: nobody is told.
    void set_text_observer(ScreenTextObserver* observer);

    // For a run whose screen nobody sees (no PNG, no window, no transcript):
    // every drawing call answers, clips, tells the text observer and keeps
    // the area each context drew as it would, but no pixel is written, so
    // the screen and the contexts' bitmaps keep what they held before.
    void set_blind(bool blind);
    bool blind() const;

    // Named bitmaps that service 92 loads: module "" for the application's
    // own resources, or a module path such as "i:\unishell.dll" (matched
    // case-blind). Pixels are grey levels, row by row.
    void add_bitmap(std::string_view module, std::string_view name, int width, int height,
                    const std::uint8_t* grey_pixels);

    std::uint8_t pixel(int x, int y) const;
    // The grey levels of `area` (edges included, wholly on the screen) row
    // by row, and back: what a popup covers is kept and put back in one
    // copy a row. Areas reaching off the screen are refused (false).
    bool copy_out(const platform::Rect& area, std::uint8_t* grey_pixels) const;
    bool copy_in(const platform::Rect& area, const std::uint8_t* grey_pixels);
    bool save_png(const std::filesystem::path& file) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace terminal
