// The drawing services: each takes its argument record and answers as the
// service does. A context handle that is not open makes the service do
// nothing and answer 0.

#include "display/display.h"
#include "display/private/bitmap_format.h"
#include "display/private/fonts.h"
#include "display/private/state.h"
#include "platform/service_args.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace terminal {

namespace args = platform::args;
using display::Box;
using display::Canvas;
using display::Context;
using platform::Service;

namespace {

constexpr std::uint32_t kPlainCopy = 0x00CC0020;

// Where a context's point lands on its surface.
int surface_x(const Context& context, int x) {
    // A memory context keeps the default origin of 0, so its points pass unchanged; a window
    // origin of 40 turns x = 5 into 45.
    return context.origin_x + x;
}
int surface_y(const Context& context, int y) {
    return context.origin_y + y;
}

// The background a text cell gets, or -1 when the text is drawn without one.
// The console font always fills its cells, so that a character drawn over
// another replaces it; an unset background is the console's white there and
// the window's grey elsewhere.
int text_background(const Context& context) {
    const bool console = context.font == static_cast<std::uint16_t>(Font::Console);
    // For fonts other than the console's, only mode 1 fills the cells; the default mode 0 leaves
    // what lies behind the text visible.
    if (!console && context.background_mode != 1) {
        return -1;
    }
    // The flag is needed because background_colour starts at 0, which a caller may also set as a
    // real colour.
    if (context.background_set) {
        return grey_of_colour(context.background_colour);
    }
    return grey_of_colour(console ? display::kColourWhite : display::kColourWindow);
}

} // namespace

// Drawing contexts: memory contexts, selected objects, colours and the pen
// position.

std::uint32_t Display::Impl::make_memory_context() {
    const auto [handle, context] = add();
    // The bitmap stays 0 x 0 until put_bitmap gives the context a picture along with its size and
    // clip.
    context->memory = true;
    return handle;
}

std::uint32_t Display::Impl::delete_memory_context(const args::DeleteMemoryContext& call) {
    const Context* context = find(call.context);
    // A window context is refused here and stays open.
    if (context == nullptr || !context->memory) {
        return 0;
    }
    remove(call.context);
    return 1;
}

std::uint32_t Display::Impl::select_object(const args::SelectObject& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    // Fonts and pens have separate slots, and the answer is the former object of the same kind.
    // Selecting that answer again therefore lands in the same slot and restores it.
    std::uint16_t& slot = display::is_font_object(call.object) ? context->font : context->pen;
    return std::exchange(slot, call.object);
}

std::uint32_t Display::Impl::set_background_colour(const args::SetBackgroundColor& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    // With nothing set yet the answer is the window's grey, whatever font is selected, although
    // text_background uses white for an unset console background.
    const std::uint16_t previous =
        context->background_set ? context->background_colour : display::kColourWindow;
    context->background_colour = call.colour;
    context->background_set = true;
    return previous;
}

std::uint32_t Display::Impl::set_background_mode(const args::SetBackgroundMode& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    return std::exchange(context->background_mode, call.mode);
}

std::uint32_t Display::Impl::set_draw_colour(const args::SetDrawColor& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    return std::exchange(context->draw_colour, call.colour);
}

std::uint32_t Display::Impl::move_to(const args::MoveTo& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    // Kept in the context's own coordinates; line_to adds the origin when it draws.
    context->position_x = call.x;
    context->position_y = call.y;
    return 1;
}

// Drawing on a context: rectangles, lines, block copies and text. Each
// keeps the part of the surface it reached.

namespace {

// Grows the context's record of what its drawing reached. The area is cut to the clip first, so a
// step wholly outside it leaves the record as it was.
void touch(display::Context& context, const Box& area) {
    const Box seen = display::intersect(area, context.clip);
    if (seen.empty()) {
        return;
    }
    Box& t = context.touched;
    // An empty record is replaced, not merged, or its placeholder coordinates would stretch the
    // result. Otherwise the two boxes are joined with any gap between them: columns 10-17 and
    // 20-27 become 10-27.
    t = t.empty() ? seen
                  : Box{std::min(t.left, seen.left), std::min(t.top, seen.top),
                        std::max(t.right, seen.right), std::max(t.bottom, seen.bottom)};
}

} // namespace

std::uint32_t Display::Impl::fill_rect(const args::FillRect& call) {
    Context* context = find(call.context);
    if (context == nullptr || call.rect == nullptr) {
        return 0;
    }
    const platform::Rect& rect = *call.rect;
    Canvas canvas = canvas_of(*context);
    // Box edges are inclusive, and the rectangle's right and bottom are passed on as they are:
    // left 0 and right 9 cover ten columns.
    const Box area{surface_x(*context, rect.left), surface_y(*context, rect.top),
                   surface_x(*context, rect.right), surface_y(*context, rect.bottom)};
    display::fill_box(canvas, context->clip, area, grey_of_colour(context->draw_colour));
    touch(*context, area);
    // The observer hears only of fills on the screen, and gets just the part inside the clip, in
    // screen coordinates; a fill clipped away entirely is not reported.
    if (text_observer != nullptr && !context->memory) {
        if (const Box seen = display::intersect(area, context->clip); !seen.empty()) {
            text_observer->area_filled(display::rect_of(seen));
        }
    }
    return 1;
}

std::uint32_t Display::Impl::line_to(const args::LineTo& call) {
    Context* context = find(call.context);
    if (context == nullptr) {
        return 0;
    }
    Canvas canvas = canvas_of(*context);
    const int x0 = surface_x(*context, context->position_x);
    const int y0 = surface_y(*context, context->position_y);
    const int x1 = surface_x(*context, call.x);
    const int y1 = surface_y(*context, call.y);
    display::draw_line(canvas, context->clip, x0, y0, x1, y1, grey_of_colour(context->pen));
    // A line may run leftwards or upwards, so the corners are sorted: from (30, 5) to (10, 8) the
    // box is 10, 5, 30, 8.
    touch(*context, Box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
    // The end becomes the next start, even if the clip hid the line, so successive calls draw a
    // connected path.
    context->position_x = call.x;
    context->position_y = call.y;
    return 1;
}

std::uint32_t Display::Impl::block_copy(const args::BlockCopy& call) {
    Context* target = find(call.target);
    Context* source = find(call.source);
    // The operation arrives in two halves: 0x00CC high and 0x0020 low join to 0x00CC0020, the one
    // value accepted.
    const std::uint32_t operation =
        static_cast<std::uint32_t>(call.operation_high) << 16 | call.operation_low;
    // Only the plain copy is known here; any other operation draws nothing.
    if (target == nullptr || source == nullptr || operation != kPlainCopy) {
        return 0;
    }
    // Two window contexts both give the screen here, so source and target may overlap on one
    // surface, which copy_block allows.
    Canvas to = canvas_of(*target);
    const Canvas from = canvas_of(*source);
    const int x = surface_x(*target, call.x);
    const int y = surface_y(*target, call.y);
    display::copy_block(to, target->clip, x, y, call.width, call.height, from,
                        surface_x(*source, call.source_x), surface_y(*source, call.source_y));
    // The whole target block counts as reached, even pixels that copy_block left alone because
    // their source lay outside. A width of 16 at x = 100 covers 100-115, hence the minus one.
    touch(*target, Box{x, y, x + call.width - 1, y + call.height - 1});
    return 1;
}

// Most of what is drawn is the console's one byte at a time on the screen:
// its cell goes down row by row from the masks found once (the console font
// always fills its cells). False when the text is any other.
inline bool Display::Impl::draw_console_byte(const args::DrawText& call) {
    Context* context = find(call.context);
    // Nothing has been drawn or recorded at this point, so the caller can pass the same record on
    // to draw_text, which also gives the answer for a closed handle.
    if (context == nullptr || call.text == nullptr || call.count != 1 ||
        context->font != static_cast<std::uint16_t>(Font::Console) || context->memory) {
        return false;
    }
    Canvas canvas = screen_canvas();
    const int x = surface_x(*context, call.x);
    const int y = surface_y(*context, call.y);
    // A byte such as 0xB1 can be negative as a plain char; converted, it is 177 and a valid index
    // into the 256 cells.
    const auto byte = static_cast<std::uint8_t>(call.text[0]);
    // A cell that crosses the clip or the surface edge is refused whole, with no pixel written,
    // and draw_text then draws the visible part. The cast of the background is sound because the
    // font is the console's here, for which text_background does not return -1.
    if (!display::put_cell(canvas, context->clip, x, y, console_cell(byte),
                           grey_of_colour(context->draw_colour),
                           static_cast<std::uint8_t>(text_background(*context)))) {
        return false;
    }
    touch(*context, Box{x, y, x + 7, y + 7});
    if (text_observer != nullptr) {
        text_observer->text_drawn(Font::Console, x, y, std::string_view{call.text, 1});
    }
    return true;
}

std::uint32_t Display::Impl::draw_text(const args::DrawText& call) {
    Context* context = find(call.context);
    if (context == nullptr || call.text == nullptr) {
        return 0;
    }
    const Font font =
        display::is_font_object(context->font) ? static_cast<Font>(context->font) : Font::Title;
    Canvas canvas = canvas_of(*context);
    // The length comes from the count, in bytes, so the text needs no closing zero and a
    // double-byte character counts as two.
    const std::string_view text{call.text, call.count};
    const int x = surface_x(*context, call.x);
    const int y = surface_y(*context, call.y);
    const std::uint8_t grey = grey_of_colour(context->draw_colour);
    // The width is known only once the text has been laid out, so the touched box is worked out
    // after drawing.
    const int width = display::render_text(canvas, context->clip, font, x, y, text, grey,
                                           text_background(*context));
    touch(*context, Box{x, y, x + width - 1, y + display::font_height(font) - 1});
    // Unlike a fill, text is reported whole and at its unclipped position, even where the clip
    // hides some or all of it.
    if (text_observer != nullptr && !context->memory) {
        text_observer->text_drawn(font, x, y, text);
    }
    return 1;
}

// Bitmaps: their size, loading a named one and putting one in a memory
// context.

std::uint32_t Display::Impl::put_bitmap(const args::PutBitmap& call) {
    Context* context = find(call.context);
    const auto* bytes = static_cast<const std::uint8_t*>(call.bitmap);
    const auto shape = display::read_bitmap_header(bytes);
    if (context == nullptr || !context->memory || !shape) {
        return 0;
    }
    // bitmap_bytes counts the header too: a 16 x 16 picture takes 264 bytes, of which 256 are
    // pixels. The subtraction relies on a shape that was accepted, since a refused size answers 0
    // there.
    const std::size_t count =
        display::bitmap_bytes(shape->width, shape->height) - display::kBitmapHeaderBytes;
    // The pixels are copied, so the context does not depend on the caller's buffer afterwards; an
    // earlier picture is replaced.
    context->bitmap.assign(bytes + display::kBitmapHeaderBytes,
                           bytes + display::kBitmapHeaderBytes + count);
    for (std::uint8_t& level : context->bitmap) {
        // Levels must end at 15, since block_copy can bring them to the screen and save_png
        // multiplies by 17: 16 would give 272, which does not fit a byte.
        level = std::min<std::uint8_t>(level, 15);
    }
    context->bitmap_width = shape->width;
    context->bitmap_height = shape->height;
    // The clip follows the new size, with inclusive edges: a picture 16 wide gets columns 0-15.
    context->clip = Box{0, 0, shape->width - 1, shape->height - 1};
    return 1;
}

std::uint32_t Display::Impl::load_bitmap(args::LoadBitmap& call) const {
    // Cleared first, so that each failing return leaves the record without a result.
    call.result = nullptr;
    // A string_view must not be built from a null pointer, so a missing module or name is looked
    // up as empty text; a missing name is still refused below.
    const display::NamedBitmap* bitmap =
        find_bitmap(call.module == nullptr ? std::string_view{} : std::string_view{call.module},
                    call.name == nullptr ? std::string_view{} : std::string_view{call.name});
    if (bitmap == nullptr || call.name == nullptr || call.buffer == nullptr) {
        return 0;
    }
    // The caller sized the buffer with service 90 for this picture's size.
    auto* out = static_cast<std::uint8_t*>(call.buffer);
    display::write_bitmap_header(out, bitmap->width, bitmap->height);
    // The pixels follow the header directly, the layout put_bitmap takes back. The buffer must
    // hold the 8 header bytes and one byte for each pixel.
    std::memcpy(out + display::kBitmapHeaderBytes, bitmap->pixels.data(), bitmap->pixels.size());
    // The result is the caller's own buffer, so nothing new is allocated or handed over.
    call.result = call.buffer;
    return 1;
}

namespace {

std::uint32_t bitmap_size(const args::BitmapSize* call) {
    // A null record gets 0, the same answer as a size no bitmap may have; that is why
    // Display::call lets null through for this service.
    return call == nullptr ? 0 : display::bitmap_bytes(call->width, call->height);
}

template <class Record>
Record& as(void* record) {
    // The cast checks nothing: each case in the switch must name the record type that belongs to
    // its service.
    return *static_cast<Record*>(record);
}

} // namespace

// One switch for every drawing service: the console makes three of these
// calls for each character.
std::uint32_t Display::call(Service id, void* record) {
    // The handlers take their records by reference, so null has to be stopped before the switch.
    if (record == nullptr && id != Service::BitmapSize) {
        return 0;
    }
    Impl& impl = *m_impl;
    switch (id) {
    case Service::MakeMemoryContext:
        return impl.make_memory_context();
    case Service::DeleteMemoryContext:
        return impl.delete_memory_context(as<args::DeleteMemoryContext>(record));
    case Service::SelectObject:
        return impl.select_object(as<args::SelectObject>(record));
    case Service::SetBackgroundColor:
        return impl.set_background_colour(as<args::SetBackgroundColor>(record));
    case Service::SetBackgroundMode:
        return impl.set_background_mode(as<args::SetBackgroundMode>(record));
    case Service::SetDrawColor:
        return impl.set_draw_colour(as<args::SetDrawColor>(record));
    case Service::MoveTo:
        return impl.move_to(as<args::MoveTo>(record));
    case Service::FillRect:
        return impl.fill_rect(as<args::FillRect>(record));
    case Service::LineTo:
        return impl.line_to(as<args::LineTo>(record));
    case Service::BlockCopy:
        return impl.block_copy(as<args::BlockCopy>(record));
    case Service::DrawText:
        // The quick path is tried first; its false means that nothing was drawn, so draw_text can
        // do the whole call without drawing or reporting anything twice.
        return impl.draw_console_byte(as<args::DrawText>(record))
                   ? 1
                   : impl.draw_text(as<args::DrawText>(record));
    case Service::PutBitmap:
        return impl.put_bitmap(as<args::PutBitmap>(record));
    case Service::BitmapSize:
        return bitmap_size(static_cast<const args::BitmapSize*>(record));
    case Service::LoadBitmap:
        return impl.load_bitmap(as<args::LoadBitmap>(record));
    default:
        return 0;
    }
}

} // namespace terminal
