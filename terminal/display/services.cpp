// The drawing services: each takes its argument record and answers as the
// service does. A context handle that is not open makes the service do
// nothing and answer 0.

#include "display/display.h"
#include "display/private/bitmap_format.h"
#include "display/private/state.h"
#include "platform/service_args.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace terminal {

namespace args = platform::args;
using display::Box;
using display::Canvas;
using display::Context;
using platform::Service;

namespace {

constexpr std::array kDrawingServices{
    Service::FillRect,
    Service::MakeMemoryContext,
    Service::DeleteMemoryContext,
    Service::PutBitmap,
    Service::SelectObject,
    Service::SetBackgroundColor,
    Service::SetBackgroundMode,
    Service::SetDrawColor,
    Service::LineTo,
    Service::MoveTo,
    Service::BlockCopy,
    Service::BitmapSize,
    Service::LoadBitmap,
    Service::DrawText,
};

constexpr std::uint32_t kPlainCopy = 0x00CC0020;

// Where a context's point lands on its surface.
int surface_x(const Context& context, int x) {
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
    if (!console && context.background_mode != 1) {
        return -1;
    }
    if (context.background_set) {
        return grey_of_colour(context.background_colour);
    }
    return grey_of_colour(console ? display::kColourWhite : display::kColourWindow);
}

} // namespace

bool Display::serves(Service id) {
    return std::find(kDrawingServices.begin(), kDrawingServices.end(), id) !=
           kDrawingServices.end();
}

// Drawing contexts: memory contexts, selected objects, colours and the pen position.
std::optional<std::uint32_t> Display::Impl::serve_contexts(Service id, void* record) {
    Impl& impl = *this;
    switch (id) {
    case Service::MakeMemoryContext: {
        Context context;
        context.memory = true;
        return impl.add(std::move(context));
    }
    case Service::DeleteMemoryContext: {
        const auto* call = static_cast<const args::DeleteMemoryContext*>(record);
        const Context* context = impl.find(call->context);
        if (context == nullptr || !context->memory) {
            return 0;
        }
        impl.contexts.erase(call->context);
        return 1;
    }
    case Service::SelectObject: {
        const auto* call = static_cast<const args::SelectObject*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        std::uint16_t& slot = display::is_font_object(call->object) ? context->font : context->pen;
        return std::exchange(slot, call->object);
    }
    case Service::SetBackgroundColor: {
        const auto* call = static_cast<const args::SetBackgroundColor*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        const std::uint16_t previous =
            context->background_set ? context->background_colour : display::kColourWindow;
        context->background_colour = call->colour;
        context->background_set = true;
        return previous;
    }
    case Service::SetBackgroundMode: {
        const auto* call = static_cast<const args::SetBackgroundMode*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        return std::exchange(context->background_mode, call->mode);
    }
    case Service::SetDrawColor: {
        const auto* call = static_cast<const args::SetDrawColor*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        return std::exchange(context->draw_colour, call->colour);
    }
    case Service::MoveTo: {
        const auto* call = static_cast<const args::MoveTo*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        context->position_x = call->x;
        context->position_y = call->y;
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// Drawing on a context: rectangles, lines, block copies and text.
std::optional<std::uint32_t> Display::Impl::serve_drawing(Service id, void* record) {
    Impl& impl = *this;
    switch (id) {
    case Service::FillRect: {
        const auto* call = static_cast<const args::FillRect*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr || call->rect == nullptr) {
            return 0;
        }
        const platform::Rect& rect = *call->rect;
        Canvas canvas = impl.canvas_of(*context);
        const Box area{surface_x(*context, rect.left), surface_y(*context, rect.top),
                       surface_x(*context, rect.right), surface_y(*context, rect.bottom)};
        display::fill_box(canvas, context->clip, area, grey_of_colour(context->draw_colour));
        if (impl.text_observer != nullptr && !context->memory) {
            if (const Box seen = display::intersect(area, context->clip); !seen.empty()) {
                impl.text_observer->area_filled(display::rect_of(seen));
            }
        }
        return 1;
    }
    case Service::LineTo: {
        const auto* call = static_cast<const args::LineTo*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr) {
            return 0;
        }
        Canvas canvas = impl.canvas_of(*context);
        display::draw_line(canvas, context->clip, surface_x(*context, context->position_x),
                           surface_y(*context, context->position_y), surface_x(*context, call->x),
                           surface_y(*context, call->y), grey_of_colour(context->pen));
        context->position_x = call->x;
        context->position_y = call->y;
        return 1;
    }
    case Service::BlockCopy: {
        const auto* call = static_cast<const args::BlockCopy*>(record);
        Context* target = impl.find(call->target);
        Context* source = impl.find(call->source);
        const std::uint32_t operation =
            static_cast<std::uint32_t>(call->operation_high) << 16 | call->operation_low;
        // Only the plain copy is known here; any other operation draws nothing.
        if (target == nullptr || source == nullptr || operation != kPlainCopy) {
            return 0;
        }
        Canvas to = impl.canvas_of(*target);
        const Canvas from = impl.canvas_of(*source);
        display::copy_block(to, target->clip, surface_x(*target, call->x),
                            surface_y(*target, call->y), call->width, call->height, from,
                            surface_x(*source, call->source_x), surface_y(*source, call->source_y));
        return 1;
    }
    case Service::DrawText: {
        const auto* call = static_cast<const args::DrawText*>(record);
        Context* context = impl.find(call->context);
        if (context == nullptr || call->text == nullptr) {
            return 0;
        }
        const Font font =
            display::is_font_object(context->font) ? static_cast<Font>(context->font) : Font::Title;
        Canvas canvas = impl.canvas_of(*context);
        const std::string_view text{call->text, call->count};
        display::render_text(canvas, context->clip, font, surface_x(*context, call->x),
                             surface_y(*context, call->y), text,
                             grey_of_colour(context->draw_colour), text_background(*context));
        if (impl.text_observer != nullptr && !context->memory) {
            impl.text_observer->text_drawn(font, surface_x(*context, call->x),
                                           surface_y(*context, call->y), text);
        }
        return 1;
    }
    default:
        return std::nullopt;
    }
}

// Bitmaps: their size, loading a named one and putting one in a memory context.
std::optional<std::uint32_t> Display::Impl::serve_bitmaps(Service id, void* record) {
    Impl& impl = *this;
    switch (id) {
    case Service::PutBitmap: {
        const auto* call = static_cast<const args::PutBitmap*>(record);
        Context* context = impl.find(call->context);
        const auto* bytes = static_cast<const std::uint8_t*>(call->bitmap);
        const auto shape = display::read_bitmap_header(bytes);
        if (context == nullptr || !context->memory || !shape) {
            return 0;
        }
        const std::size_t count =
            display::bitmap_bytes(shape->width, shape->height) - display::kBitmapHeaderBytes;
        context->bitmap.assign(bytes + display::kBitmapHeaderBytes,
                               bytes + display::kBitmapHeaderBytes + count);
        for (std::uint8_t& level : context->bitmap) {
            level = std::min<std::uint8_t>(level, 15);
        }
        context->bitmap_width = shape->width;
        context->bitmap_height = shape->height;
        context->clip = Box{0, 0, shape->width - 1, shape->height - 1};
        return 1;
    }
    case Service::BitmapSize: {
        const auto* call = static_cast<const args::BitmapSize*>(record);
        return call == nullptr ? 0 : display::bitmap_bytes(call->width, call->height);
    }
    case Service::LoadBitmap: {
        auto* call = static_cast<args::LoadBitmap*>(record);
        call->result = nullptr;
        const display::NamedBitmap* bitmap = impl.find_bitmap(
            call->module == nullptr ? std::string_view{} : std::string_view{call->module},
            call->name == nullptr ? std::string_view{} : std::string_view{call->name});
        if (bitmap == nullptr || call->name == nullptr || call->buffer == nullptr) {
            return 0;
        }
        // The caller sized the buffer with service 90 for this picture's size.
        auto* out = static_cast<std::uint8_t*>(call->buffer);
        display::write_bitmap_header(out, bitmap->width, bitmap->height);
        std::memcpy(out + display::kBitmapHeaderBytes, bitmap->pixels.data(),
                    bitmap->pixels.size());
        call->result = call->buffer;
        return 1;
    }
    default:
        return std::nullopt;
    }
}

std::uint32_t Display::call(Service id, void* record) {
    if (record == nullptr && id != Service::BitmapSize) {
        return 0;
    }
    Impl& impl = *m_impl;
    for (const auto group : {&Impl::serve_contexts, &Impl::serve_drawing, &Impl::serve_bitmaps}) {
        if (const std::optional<std::uint32_t> answer = (impl.*group)(id, record)) {
            return *answer;
        }
    }
    return 0;
}

} // namespace terminal
