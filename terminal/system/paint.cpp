// Paint: invalid areas, begin and end paint, window contexts, update and
// scroll. Windows do not clip one another on this display, so whatever a
// window paints over is repainted afterwards: the windows above it in the
// paint order that it touched become invalid.

#include "system/private/state.h"

#include <algorithm>

namespace terminal {

using namespace sys;

namespace {

constexpr platform::Rect kNothing{0, 0, -1, -1};

} // namespace

void System::Impl::invalidate(WindowHandle window, const Box& area, bool erase) {
    if (Window* w = find(window)) {
        invalidate(*w, area, erase);
    }
}

void System::Impl::invalidate(Window& w, const Box& area, bool erase) {
    const Box part = intersect(area, w.frame);
    if (part.empty()) {
        return;
    }
    w.invalid = unite(w.invalid, part);
    w.erase = w.erase || erase;
}

void System::Impl::invalidate_above(WindowHandle window, const Box& area) {
    if (area.empty()) {
        return;
    }
    Window* drawn = find(window);
    const bool by_tool = drawn != nullptr && drawn->kind == WindowKind::Tool;
    // Walks the paint order in place, each window looked up once: the
    // console releases a context for every character it draws.
    bool above = false;
    const auto visit = [&](WindowHandle h, Window* known) {
        if (h == window) {
            above = true;
            return;
        }
        if (!above) {
            return;
        }
        Window* w = known != nullptr ? known : find(h);
        if (w != nullptr && w->visible) {
            invalidate(*w, area, true);
            // What a tool's window drew under a popup is not in its save.
            if (by_tool && !w->under.empty()) {
                w->stale = unite(w->stale, intersect(area, w->frame));
            }
        }
    };
    for (const WindowHandle top : order) {
        Window* w = top == window ? drawn : find(top);
        if (w == nullptr) {
            continue;
        }
        visit(top, w);
        for (const WindowHandle child : w->children) {
            visit(child, nullptr);
        }
    }
}

void System::Impl::invalidate_under(const Box& area, WindowHandle except) {
    for (const WindowHandle h : paint_order()) {
        const Window* w = find(h);
        if (h != except && w != nullptr && w->visible) {
            invalidate(h, area, true);
        }
    }
}

platform::ContextHandle System::Impl::begin_paint(WindowHandle window,
                                                  platform::PaintRecord* paint) {
    Window* w = find(window);
    if (w == nullptr) {
        if (paint != nullptr) {
            *paint = platform::PaintRecord{};
        }
        return 0;
    }
    const Box clip = w->invalid.empty() ? w->client : intersect(w->invalid, w->client);
    if (w->erase) {
        if (!clip.empty()) {
            display.fill(rect_of(clip), w->background);
        }
        if (w->kind == WindowKind::Dialog) {
            display.frame(rect_of(w->frame), 0);
            display.frame(rect_of(inflate(w->frame, -1)), 10);
        }
    }
    const platform::ContextHandle context =
        display.open_window_context(rect_of(w->client), clip.empty() ? kNothing : rect_of(clip));
    const Box painted = w->erase && w->kind == WindowKind::Dialog ? w->frame : clip;
    opened({context, window, painted});
    w->invalid = {};
    w->erase = false;
    if (paint != nullptr) {
        *paint = platform::PaintRecord{};
        paint->context = context;
        paint->erase = 0; // erased already
        if (!clip.empty()) {
            paint->area = rect_of({clip.left - w->client.left, clip.top - w->client.top,
                                   clip.right - w->client.left, clip.bottom - w->client.top});
        }
    }
    return context;
}

void System::Impl::end_paint(WindowHandle window, const platform::PaintRecord* paint) {
    if (paint == nullptr) {
        return;
    }
    const OpenContext* open = open_context(paint->context);
    if (open == nullptr || open->window != window) {
        return;
    }
    const Box painted = open->painted;
    closed(open);
    display.close_context(paint->context);
    invalidate_above(window, painted);
}

void System::Impl::default_paint(WindowHandle window) {
    platform::PaintRecord paint;
    begin_paint(window, &paint);
    end_paint(window, &paint);
}

void System::Impl::update(WindowHandle window) {
    Window* w = find(window);
    if (w == nullptr || !w->visible || w->invalid.empty()) {
        return;
    }
    if (w->kind == WindowKind::Tool || w->kind == WindowKind::Dialog) {
        deliver(window, platform::msg::kPaint, 0, 0, true);
        if (const Window* after = find(window); after != nullptr && !after->invalid.empty()) {
            default_paint(window);
        }
    } else {
        paint_system_window(*w);
    }
}

platform::ContextHandle System::Impl::get_context(WindowHandle window) {
    const Window* w = find(window);
    if (w == nullptr) {
        return 0;
    }
    const platform::ContextHandle context =
        display.open_window_context(rect_of(w->client), rect_of(w->client));
    opened({context, window, w->client});
    return context;
}

void System::Impl::release_context(platform::ContextHandle context) {
    const OpenContext* found = open_context(context);
    if (found == nullptr) {
        return;
    }
    const OpenContext open = *found;
    // Only what was drawn is newer than what a popup over it keeps: the
    // clock's few digits, not the whole window the context could reach.
    const Box drawn = intersect(open.painted, box_of(display.drawn_area(context)));
    closed(found);
    display.close_context(context);
    invalidate_above(open.window, drawn);
}

void System::Impl::scroll(const platform::args::Scroll& a) {
    const Window* w = find(a.window);
    if (w == nullptr) {
        return;
    }
    Box area = w->client;
    if (a.rect != nullptr) {
        const Box local = box_of(*a.rect);
        area = intersect(w->client, {local.left + w->client.left, local.top + w->client.top,
                                     local.right + w->client.left, local.bottom + w->client.top});
    }
    if (area.empty() || a.dy == 0) {
        return;
    }
    // The area's picture moves within the whole client area: the console
    // scrolls rows 1-24 up into rows 0-23. The caller fills what the move
    // uncovered (the console does at once), so it is not marked for a later
    // paint that would wipe fresh output.
    display.scroll(rect_of(area), a.dy, rect_of(w->client));
    const Box moved = intersect(w->client, {area.left, std::min(area.top, area.top + a.dy),
                                            area.right, std::max(area.bottom, area.bottom + a.dy)});
    invalidate_above(a.window, moved);
}

} // namespace terminal
