/*
 * Keeps the grey framebuffer behind a table of row pointers and draws on it in screen coordinates.
 * The drawing methods take a canvas from the shared Impl, cut their area to the screen and pass
 * the work to the free functions in terminal::display. A scroll may reorder the row table instead
 * of moving pixels, so code that reads or writes pixels directly must call make_screen() first and
 * then go through screen_rows. Contexts and named bitmaps live in the same Impl and are looked up
 * by handle or by folded name.
 */
#include "display/display.h"

#include "display/private/fonts.h"
#include "display/private/state.h"

#include <algorithm>
#include <cctype>

namespace terminal {

using display::Box;
using display::box_of;
using display::Canvas;

namespace {

// Edges are included, so the last column is 639 and the last row 239.
constexpr Box kScreenBox{0, 0, kScreenWidth - 1, kScreenHeight - 1};

} // namespace

// Bytes from 0x80 up pass through unchanged; only those below it go to toupper or tolower.
std::string display::fold_case(std::string_view text, bool upper) {
    std::string folded(text);
    for (char& c : folded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            c = static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
        }
    }
    return folded;
}

// Only the first call builds the screen. Later calls must leave it alone, or the picture and the
// row order left by scrolls would be lost.
void Display::Impl::make_screen() {
    if (!screen.empty()) {
        return;
    }
    screen.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 15);
    for (std::size_t y = 0; y < screen_rows.size(); ++y) {
        screen_rows[y] = screen.data() + y * kScreenWidth;
    }
}

// Looks the glyph up and stores the address of its rows in console_cells under the byte, so that
// the entry can be used again without another lookup.
const std::uint64_t* Display::Impl::first_console_cell(std::uint8_t byte) {
    // Glyphs live as long as the process.
    const std::uint64_t* rows = display::FontSet::shared().glyph(Font::Console, byte).rows.data();
    console_cells[byte] = rows;
    return rows;
}

// Folds its arguments as add_bitmap() folds what it stores, module to lower and name to upper
// case. The result points into the stored bitmaps, so don't hold it across a call of add_bitmap().
const display::NamedBitmap* Display::Impl::find_bitmap(std::string_view module,
                                                       std::string_view name) const {
    const std::string wanted_module = display::fold_case(module, false);
    const std::string wanted_name = display::fold_case(name, true);
    for (const display::NamedBitmap& bitmap : bitmaps) {
        if (bitmap.module == wanted_module && bitmap.name == wanted_name) {
            return &bitmap;
        }
    }
    return nullptr;
}

Display::Display() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr has to delete it.
Display::~Display() = default;

// The clip is cut to the screen: one reaching to column 700 ends at 639, and one wholly outside
// becomes empty.
platform::ContextHandle Display::open_window_context(const platform::Rect& client,
                                                     const platform::Rect& clip) {
    const auto [handle, context] = m_impl->add();
    context->origin_x = client.left;
    context->origin_y = client.top;
    context->clip = display::intersect(box_of(clip), kScreenBox);
    return handle;
}

// An unknown handle gives the default Box (0, 0, -1, -1), which reads as "drew nothing".
platform::Rect Display::drawn_area(platform::ContextHandle context) const {
    const display::Context* c = m_impl->find(context);
    return display::rect_of(c != nullptr ? c->touched : Box{});
}

void Display::close_context(platform::ContextHandle context) {
    m_impl->remove(context);
}

void Display::fill(const platform::Rect& area, std::uint8_t grey) {
    Canvas canvas = m_impl->screen_canvas();
    display::fill_box(canvas, kScreenBox, box_of(area), grey);
}

// Neighbouring lines share their corner pixels, which are simply set twice to the same grey.
void Display::frame(const platform::Rect& area, std::uint8_t grey) {
    line(area.left, area.top, area.right, area.top, grey);
    line(area.right, area.top, area.right, area.bottom, grey);
    line(area.right, area.bottom, area.left, area.bottom, grey);
    line(area.left, area.bottom, area.left, area.top, grey);
}

void Display::line(int x0, int y0, int x1, int y1, std::uint8_t grey) {
    Canvas canvas = m_impl->screen_canvas();
    display::draw_line(canvas, kScreenBox, x0, y0, x1, y1, grey);
}

// A given clip can only narrow the drawing, as it is cut to the screen; null stands for the whole
// screen.
int Display::draw_text(Font font, int x, int y, std::string_view sjis_text, std::uint8_t grey,
                       const platform::Rect* clip) {
    Canvas canvas = m_impl->screen_canvas();
    const Box bounds = clip != nullptr ? display::intersect(box_of(*clip), kScreenBox) : kScreenBox;
    return display::render_text(canvas, bounds, font, x, y, sjis_text, grey, -1);
}

// Each byte counts as one half width, so a one-byte character followed by a two-byte one measures
// three half widths. Nothing is drawn.
int Display::text_width(Font font, std::string_view sjis_text) const {
    int width = 0;
    for (std::size_t pos = 0; pos < sjis_text.size();) {
        const std::size_t length = display::character_length(sjis_text, pos);
        width += display::font_half_width(font) * static_cast<int>(length);
        pos += length;
    }
    return width;
}

int Display::line_height(Font font) const {
    return display::font_height(font);
}

// The area is cut to the screen before the move. With rows 8 to 239 and dy -8, the picture lands
// on rows 0 to 231, and rows 232 to 239 keep their pixels.
void Display::scroll(const platform::Rect& area, int dy, const platform::Rect& clip) {
    Canvas canvas = m_impl->screen_canvas();
    const Box box = display::intersect(box_of(area), kScreenBox);
    if (box.empty() || dy == 0) {
        return;
    }
    display::copy_block(canvas, display::intersect(box_of(clip), kScreenBox), box.left,
                        box.top + dy, box.right - box.left + 1, box.bottom - box.top + 1, canvas,
                        box.left, box.top);
    // The observer gets the area as cut to the screen, at its place before the move and without
    // regard to the clip.
    if (m_impl->text_observer != nullptr) {
        m_impl->text_observer->area_scrolled(display::rect_of(box), dy);
    }
}

void Display::set_blind(bool blind) {
    m_impl->blind = blind;
}

bool Display::blind() const {
    return m_impl->blind;
}

// The observer is not owned: it must outlive its use here or be taken off with null first.
void Display::set_text_observer(ScreenTextObserver* observer) {
    m_impl->text_observer = observer;
}

// Copies width times height bytes, so the caller may drop its buffer afterwards. Null pixels or a
// size out of range add nothing, without notice.
void Display::add_bitmap(std::string_view module, std::string_view name, int width, int height,
                         const std::uint8_t* grey_pixels) {
    if (grey_pixels == nullptr || width <= 0 || height <= 0 || width > kScreenWidth ||
        height > kScreenWidth) {
        return;
    }
    display::NamedBitmap bitmap;
    bitmap.module = display::fold_case(module, false);
    bitmap.name = display::fold_case(name, true);
    bitmap.width = width;
    bitmap.height = height;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.pixels.assign(grey_pixels, grey_pixels + count);
    for (std::uint8_t& level : bitmap.pixels) {
        level = std::min<std::uint8_t>(level, 15);
    }
    // A later picture of the same name replaces the earlier one.
    auto& bitmaps = m_impl->bitmaps;
    // find_bitmap() returns the first match, so an older entry left in place would hide the new
    // one.
    std::erase_if(bitmaps, [&](const display::NamedBitmap& known) {
        return known.module == bitmap.module && known.name == bitmap.name;
    });
    bitmaps.push_back(std::move(bitmap));
}

// Off the screen the answer is 0, the same as for a black pixel.
std::uint8_t Display::pixel(int x, int y) const {
    if (!kScreenBox.contains(x, y)) {
        return 0;
    }
    m_impl->make_screen();
    return m_impl->screen_rows[static_cast<std::size_t>(y)][x];
}

namespace {

// Also refuses areas whose edges are reversed, so the widths computed from an accepted area are at
// least 1.
bool on_screen(const platform::Rect& area) {
    return area.left >= 0 && area.top >= 0 && area.left <= area.right && area.top <= area.bottom &&
           area.right < kScreenWidth && area.bottom < kScreenHeight;
}

} // namespace

// The buffer needs one byte per pixel, with no gap between rows: columns 10 to 19 of rows 5 and 6
// take 20 bytes. In a blind run a valid area still answers true, but the buffer is not written.
bool Display::copy_out(const platform::Rect& area, std::uint8_t* grey_pixels) const {
    if (!on_screen(area) || m_impl->blind) {
        return on_screen(area);
    }
    m_impl->make_screen();
    const auto width = static_cast<std::size_t>(area.right - area.left) + 1;
    for (int y = area.top; y <= area.bottom; ++y) {
        // By the row table: a scroll of whole rows moves rows, not pixels.
        const std::uint8_t* row = m_impl->screen_rows[static_cast<std::size_t>(y)] + area.left;
        std::copy_n(row, width, grey_pixels);
        grey_pixels += width;
    }
    return true;
}

// Takes the layout copy_out() writes and stores the levels as they come. The text observer is not
// told.
bool Display::copy_in(const platform::Rect& area, const std::uint8_t* grey_pixels) {
    if (!on_screen(area) || m_impl->blind) {
        return on_screen(area);
    }
    m_impl->make_screen();
    const auto width = static_cast<std::size_t>(area.right - area.left) + 1;
    for (int y = area.top; y <= area.bottom; ++y) {
        std::uint8_t* row = m_impl->screen_rows[static_cast<std::size_t>(y)] + area.left;
        std::copy_n(grey_pixels, width, row);
        grey_pixels += width;
    }
    return true;
}

} // namespace terminal
