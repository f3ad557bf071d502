// The window tree: creation, destruction, visibility, focus and the order
// windows are painted in (each top-level window or popup, then its
// children, bottom first).

#include "system/private/state.h"

#include <algorithm>

namespace terminal {

using namespace sys;

namespace sys {

Box inflate(const Box& a, int by) {
    return {a.left - by, a.top - by, a.right + by, a.bottom + by};
}

} // namespace sys

Window* WindowTree::find(WindowHandle handle) {
    return lookup(handle);
}

const Window* WindowTree::find(WindowHandle handle) const {
    return lookup(handle);
}

// Recent hits are kept in m_found and tried before the map. The kept pointers stay good while the
// map grows, as each window has its own heap block, but not once a window is erased. Misses are
// not kept, so a new window is found at once.
Window* WindowTree::lookup(WindowHandle handle) const {
    for (const Found& known : m_found) {
        if (known.handle == handle && known.window != nullptr) {
            return known.window;
        }
    }
    const auto it = windows.find(handle);
    Window* window = it == windows.end() ? nullptr : it->second.get();
    if (window != nullptr) {
        m_found[m_next_found] = {handle, window};
        m_next_found = (m_next_found + 1) % m_found.size();
    }
    return window;
}

// Must run before a window leaves the map, with no find between the two, or find could hand out a
// pointer to a freed window.
void WindowTree::forget_found() {
    m_found = {};
}

Window& WindowTree::add_window(WindowKind kind, WindowHandle parent) {
    // 0 stands for no window and is never given out; the test against the map matters when the
    // counter meets handles still in use.
    while (next_handle == 0 || windows.count(next_handle) != 0) {
        ++next_handle;
    }
    auto window = std::make_unique<Window>();
    window->handle = next_handle++;
    window->kind = kind;
    window->parent = parent;
    Window& w = *window;
    windows.emplace(w.handle, std::move(window));
    const bool child = kind == WindowKind::Control || kind == WindowKind::BarButton;
    Window* p = find(parent);
    if (child && p != nullptr) {
        p->children.push_back(w.handle);
    } else {
        order.push_back(w.handle);
    }
    return w;
}

// Goes one level deep. The result is a list of handles, so windows may go while the caller walks
// it, provided each handle is looked up again, as uncover does.
std::vector<WindowHandle> WindowTree::paint_order() const {
    std::vector<WindowHandle> out;
    for (const WindowHandle top : order) {
        const Window* w = find(top);
        if (w == nullptr) {
            continue;
        }
        out.push_back(top);
        for (const WindowHandle c : w->children) {
            out.push_back(c);
        }
    }
    return out;
}

std::uint32_t System::Impl::create_window(const platform::args::CreateWindow& a) {
    if (a.class_name == nullptr) {
        return 0;
    }
    // Of several matching classes the last one in the list wins, as the loop does not stop at the
    // first.
    const ClassEntry* found = nullptr;
    for (const ClassEntry& e : classes) {
        if (e.name == a.class_name && e.instance == a.instance) {
            found = &e;
        }
    }
    if (found == nullptr) {
        return 0;
    }
    Window& w = add_window(WindowKind::Tool, 0);
    w.instance = a.instance;
    w.procedure = found->procedure;
    // The device gives an application's window the whole screen.
    w.frame = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    w.client = w.frame;
    w.background = 7;
    const WindowHandle handle = w.handle;
    // Set before the create message goes out, so the procedure already runs with its window as the
    // main one.
    if (main == 0 || find(main) == nullptr) {
        main = handle;
    }
    // The procedure may refuse the window by answering 0xFFFFFFFF, or destroy it while handling
    // the message. Hence the handle copied above and the lookup at the end: `w` may dangle from
    // here on.
    if (deliver(handle, platform::msg::kCreate, 0, 0, true) == 0xFFFFFFFFU) {
        destroy_window(handle);
        return 0;
    }
    return find(handle) != nullptr ? handle : 0;
}

// Popups and children go by recursion and procedures run on the way, so this window can vanish in
// the middle of its own teardown. That is why `w` is looked up again after each such stage and a
// miss just returns.
void System::Impl::destroy_window(WindowHandle handle) {
    Window* w = find(handle);
    if (w == nullptr) {
        return;
    }
    // Owned popups go first, then the window itself, then its children.
    std::vector<WindowHandle> owned;
    // Collected first, because each nested call erases from `order` and would upset this loop.
    for (const WindowHandle top : order) {
        const Window* o = find(top);
        if (o != nullptr && o->parent == handle) {
            owned.push_back(top);
        }
    }
    for (const WindowHandle o : owned) {
        destroy_window(o);
    }
    w = find(handle);
    if (w == nullptr) {
        return;
    }
    if (w->kind == WindowKind::Tool || w->kind == WindowKind::Dialog) {
        // Sent while the children still exist, so the procedure can still reach its controls.
        deliver(handle, platform::msg::kDestroy, 0, 0, true);
        w = find(handle);
        if (w == nullptr) {
            return;
        }
    }
    // A copy, since each child removes itself from this very list.
    const std::vector<WindowHandle> children = w->children;
    for (const WindowHandle c : children) {
        destroy_window(c);
    }
    w = find(handle);
    if (w == nullptr) {
        return;
    }
    const bool was_visible = w->visible;
    const Box covered = was_visible ? w->frame : Box{};
    const WindowHandle parent = w->parent;
    if (w->kind == WindowKind::Dialog && !w->ended) {
        w->ended = true; // its modal loop ends with what it has
    }
    std::erase_if(timers, [handle](const Timer& t) { return t.window == handle; });
    std::erase(order, handle);
    if (Window* p = find(parent)) {
        std::erase(p->children, handle);
    }
    for (auto& [id, bar] : bars) {
        std::erase(bar.buttons, handle);
    }
    if (focus == handle) {
        focus = 0;
    }
    forget_found();
    if (was_visible && !w->under.empty()) {
        // The window leaves the map first but stays alive in `gone`: uncover still needs its saved
        // pixels and frame, but must not find it among the windows to repaint.
        const std::unique_ptr<Window> gone = std::move(windows[handle]);
        windows.erase(handle);
        uncover(*gone);
        return;
    }
    windows.erase(handle);
    if (!covered.empty()) {
        invalidate_under(covered, 0);
    }
}

namespace {

bool saves_under(WindowKind kind) {
    return kind == WindowKind::Dialog || kind == WindowKind::MessageBox || kind == WindowKind::Help;
}

// The screen pixels a popup covers, one byte each.
std::size_t pixels_of(const Box& area) {
    return static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height());
}

} // namespace

void System::Impl::save_under(Window& popup) {
    popup.under.clear();
    popup.stale = {};
    const Box area = intersect(popup.frame, {0, 0, kScreenWidth - 1, kScreenHeight - 1});
    if (!saves_under(popup.kind) || area.empty() || area.width() != popup.frame.width() ||
        area.height() != popup.frame.height()) {
        return;
    }
    popup.under.pixels = pixels_of(area);
    if (display.blind()) {
        return;
    }
    popup.under.grey.resize(popup.under.pixels);
    if (!display.copy_out(rect_of(area), popup.under.grey.data())) {
        popup.under.clear();
    }
}

void System::Impl::uncover(const Window& popup) {
    const Box& f = popup.frame;
    if (popup.under.pixels == pixels_of(f) && popup.under.grey.size() == pixels_of(f)) {
        display.copy_in(rect_of(f), popup.under.grey.data());
    }
    // The system's own windows and dialogs repaint whole; a tool's window
    // only where it drew under the popup, as its picture is not kept.
    for (const WindowHandle h : paint_order()) {
        const Window* w = find(h);
        if (w == nullptr || !w->visible) {
            continue;
        }
        if (w->kind == WindowKind::Tool) {
            invalidate(h, intersect(popup.stale, f), true);
        } else {
            invalidate(h, f, true);
        }
    }
}

void System::Impl::show_window(WindowHandle handle, bool visible) {
    Window* w = find(handle);
    // Showing a visible window again must stop here, or save_under would take the popup's own
    // picture for what lies beneath it.
    if (w == nullptr || w->visible == visible) {
        return;
    }
    w->visible = visible;
    if (visible) {
        save_under(*w);
        invalidate(handle, w->frame, true);
        for (const WindowHandle c : w->children) {
            if (Window* child = find(c)) {
                invalidate(c, child->frame, true);
            }
        }
    } else if (!w->under.empty()) {
        // `visible` is already false, so uncover leaves this window out of the repaint.
        uncover(*w);
        w->under.clear();
    } else {
        invalidate_under(w->frame, handle);
    }
}

WindowHandle WindowTree::dialog_of(WindowHandle control) const {
    const Window* c = find(control);
    if (c == nullptr || c->kind != WindowKind::Control) {
        return 0;
    }
    const Window* d = find(c->parent);
    return d != nullptr && d->kind == WindowKind::Dialog ? d->handle : 0;
}

// Answers the handle that had the focus before. An unknown handle, 0 included, changes nothing, so
// the focus cannot be cleared this way; destroy_window does that.
WindowHandle System::Impl::set_focus(WindowHandle handle) {
    const WindowHandle previous = focus;
    Window* w = find(handle);
    if (w == nullptr || handle == focus) {
        return previous;
    }
    focus = handle;
    for (const WindowHandle h : {previous, handle}) {
        if (Window* c = find(h); c != nullptr && c->kind == WindowKind::Control) {
            invalidate(h, c->frame, true);
        }
    }
    // A field tells its dialog that it got the focus. Posted, so that the
    // dialog hears it from its loop and never from inside another handler.
    if (w->kind == WindowKind::Control && w->control.kind == ControlKind::Edit) {
        if (const WindowHandle dialog = dialog_of(handle); dialog != 0) {
            post(dialog, platform::msg::kCommand, w->control.id,
                 (static_cast<LParam>(kEditGotFocus) << 16) | handle);
        }
    }
    return previous;
}

Window* WindowTree::control_of(WindowHandle dialog, std::uint16_t id) {
    Window* d = find(dialog);
    if (d == nullptr) {
        return nullptr;
    }
    // With a duplicate id the control added first wins.
    for (const WindowHandle c : d->children) {
        Window* w = find(c);
        if (w != nullptr && w->kind == WindowKind::Control && w->control.id == id) {
            return w;
        }
    }
    return nullptr;
}

Box WindowTree::centred_over(WindowHandle owner, int width, int height) const {
    const Window* o = find(owner);
    const Box area = o != nullptr ? o->frame : Box{0, 0, kScreenWidth - 1, kScreenHeight - 1};
    // An owner 200 wide starting at 100 and a popup 80 wide give left = 100 + 60 = 160 and, edges
    // being inclusive, right = 239.
    int left = area.left + (area.width() - width) / 2;
    int top = area.top + (area.height() - height) / 2;
    // Keep clear of the title bar when there is room below it.
    constexpr int kBelowTitle = 22;
    if (top < kBelowTitle && kBelowTitle + height <= kScreenHeight) {
        top = kBelowTitle;
    }
    // A popup larger than the screen starts at 0 and runs over the far edge. The max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    left = std::clamp(left, 0, std::max(0, kScreenWidth - width));
    top = std::clamp(top, 0, std::max(0, kScreenHeight - height));
    return {left, top, left + width - 1, top + height - 1};
}

} // namespace terminal
