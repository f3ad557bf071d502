// The pen and the keyboard of an interactive user: what lies under a point
// of the screen (only what the user may act on now), what a pen press
// there does, and text typed into the focused edit field at its caret.

#include "platform/sjis.h"
#include "system/private/state.h"

#include <algorithm>
#include <cstdlib>

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

namespace {

// All four edges count as inside: a box from left 10 to right 19 is hit at x 19 and missed at x
// 20.
bool inside(const Box& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// The byte offsets where the characters of a Shift-JIS text start, and its end.
std::vector<std::size_t> boundaries(std::string_view text) {
    // Offset 0 is there even for an empty text, so callers can rely on at least one entry, and the
    // offsets rise strictly. A double-byte character followed by one single byte gives 0, 2, 3.
    std::vector<std::size_t> out{0};
    std::size_t at = 0;
    while (at < text.size()) {
        at += platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[at])) ? 2U : 1U;
        // A lead byte that ends the text without its second byte would step one past the end; the
        // cut keeps the last entry equal to the text's size.
        out.push_back(std::min(at, text.size()));
    }
    return out;
}

// What the pen touches on a list's scroll bar: an arrow moves it a row,
// the track above or below the thumb a page.
PenTarget bar_target(const ListRows& view, std::uint16_t id, int y) {
    int first = view.first;
    if (y <= view.up.bottom) {
        first -= 1;
    } else if (y >= view.down.top) {
        first += 1;
    } else if (y < view.thumb.top) {
        first -= view.rows;
    } else if (y > view.thumb.bottom) {
        first += view.rows;
    } else {
        // The thumb itself asks for no scroll yet: the target carries the present top row, and the
        // press only starts a drag.
        return {PenTargetKind::ListThumb, id, view.first};
    }
    // The steps above may leave the range, so the up arrow at row 0 gives -1 and is brought back
    // to 0. For this kind of target the item is the new top row, not an item's index.
    return {PenTargetKind::ListScroll, id, std::clamp(first, 0, view.last_first)};
}

} // namespace

bool System::Impl::in_bar(int x, int y) const {
    return bar_button_at(x, y).kind == PenTargetKind::BarButton;
}

PenTarget System::Impl::target_at(int x, int y) const {
    // An open message box or help screen takes the pen alone: a point off its buttons yields
    // nothing, even over a dialog or a bar. Once it is answered, its buttons are dead too.
    if (box != 0) {
        const Window* b = find(box);
        if (b == nullptr || b->answered) {
            return {};
        }
        const std::vector<BoxButton> buttons = box_buttons(b->kind, b->style);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (inside(box_button_place(*b, i, buttons.size()), x, y)) {
                return {PenTargetKind::BoxButton, buttons[i].result, -1};
            }
        }
        return {};
    }
    // The bar's buttons stay live under a dialog: the help is most wanted
    // while one is open, and it opens over the dialog as over the window.
    if (!modal.empty() && !in_bar(x, y)) {
        const Window* d = find(modal.back());
        if (d == nullptr || d->ended || !inside(d->frame, x, y)) {
            return {};
        }
        // The last painted lies on top.
        for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
            const Window* c = find(*it);
            // Labels are passed over rather than ending the search, so a control that a label
            // overlaps can still be hit.
            if (c == nullptr || !c->visible || c->control.kind == ControlKind::Text ||
                !inside(c->frame, x, y)) {
                continue;
            }
            const std::uint16_t id = c->control.id;
            switch (c->control.kind) {
            case ControlKind::Button:
                return {PenTargetKind::Button, id, -1};
            case ControlKind::Edit:
                return {PenTargetKind::Edit, id, -1};
            case ControlKind::List: {
                const ListRows view = list_rows(display, *c);
                if (view.bar && x >= view.track.left) {
                    return bar_target(view, id, y);
                }
                // Division rounds toward zero, so a point just above the rows would count as row
                // 0; it is given -1 instead. With the top at 100, rows 16 high and item 5 first, y
                // 135 is row 2 and so item 7.
                const int row = y >= view.top ? (y - view.top) / view.row_height : -1;
                const int item = view.first + row;
                // Rejects the strip below the last full row and, in a list with few items, the
                // blank rows after the last one.
                if (row < 0 || row >= view.rows ||
                    item >= static_cast<int>(c->control.items.size())) {
                    return {};
                }
                return {PenTargetKind::ListItem, id, item};
            }
            case ControlKind::Text:
                break;
            }
        }
        return {};
    }
    return bar_button_at(x, y);
}

PenTarget System::Impl::bar_button_at(int x, int y) const {
    for (const auto& [number, bar] : bars) {
        const Window* owner = find(bar.window);
        if (owner == nullptr || !owner->visible) {
            continue;
        }
        for (const WindowHandle h : bar.buttons) {
            const Window* b = find(h);
            if (b != nullptr && b->visible && inside(b->frame, x, y)) {
                // The id here is the button's command, not its control id; pen_down hands it to
                // click just as it does a dialog button's id.
                return {PenTargetKind::BarButton, b->control.command, -1};
            }
        }
    }
    return {};
}

void System::Impl::scroll_list(Window& list, int first) {
    const int before = list.control.first_row;
    place_list(display, list, first, false);
    // place_list may hold the list where it was, at either end for instance; comparing the rows
    // afterwards saves a needless repaint.
    if (list.control.first_row != before) {
        invalidate(list.handle, list.frame, true);
    }
}

void System::Impl::choose_item(Window& list, int index) {
    const WindowHandle handle = list.handle;
    list.control.selected = index;
    // Starts from the present top row and moves it only as far as showing the selection requires.
    place_list(display, list, list.control.first_row, true);
    invalidate(handle, list.frame, true);
    set_focus(handle);
    const WindowHandle dialog = dialog_of(handle);
    // The notification waits in the queue, so the dialog's procedure does not run inside this
    // call. Its code goes in the high word above the handle: code 1 with handle 0x0012 makes
    // 0x00010012. Choosing the item already selected notifies again.
    post(dialog, msg::kCommand, list.control.id,
         (static_cast<LParam>(kListSelectionChanged) << 16) | handle);
}

WindowHandle System::Impl::focused_edit() const {
    if (box != 0 || modal.empty()) {
        return 0;
    }
    const Window* f = find(focus);
    // The focus may rest on something other than an edit field, or on a field of an outer dialog;
    // neither may take typing while the innermost dialog is open.
    if (f == nullptr || f->kind != WindowKind::Control || f->control.kind != ControlKind::Edit ||
        dialog_of(focus) != modal.back()) {
        return 0;
    }
    return focus;
}

void System::Impl::replace_in_field(Window& field, std::size_t from, std::size_t to,
                                    std::string_view text) {
    const std::string old = control_text(field);
    // `to` is cut first and `from` then against it, which gives from <= to <= size; the unsigned
    // subtraction and the substr below depend on that.
    to = std::min(to, old.size());
    from = std::min(from, to);
    ControlState& c = field.control;
    std::size_t limit = c.limit;
    if (c.buffer != nullptr && c.buffer_size > 0) {
        // One byte of the tool's buffer is kept for the closing NUL, so a buffer of 8 holds 7
        // bytes of text whatever the larger limit says.
        limit = std::min<std::size_t>(limit, c.buffer_size - 1U);
    }
    const std::size_t kept_bytes = old.size() - (to - from);
    // Only the room left by the bytes that stay is filled. With 8 bytes, a limit of 10 and bytes 2
    // to 4 replaced, 6 stay and 4 may go in. The comparison stops the unsigned difference from
    // wrapping when the text already exceeds the limit; then nothing is added, but the range is
    // still removed.
    const std::string_view added = cut_whole(text, limit > kept_bytes ? limit - kept_bytes : 0);
    std::string next = old.substr(0, from);
    next.append(added);
    next.append(old, to, std::string::npos);
    set_control_text(field, next);
    // The text is read back after being set, so the caret cannot lie beyond what the field now
    // holds.
    const auto caret =
        static_cast<std::uint16_t>(std::min(from + added.size(), control_text(field).size()));
    c.selection_start = c.selection_end = caret;
    invalidate(field.handle, field.frame, true);
}

PenTarget System::hit_test(int x, int y) const {
    return m_impl->target_at(x, y);
}

// Acts on whatever target_at finds, so a press obeys the same modal rules as hit_test. List and
// edit targets carry only an id, and the control is looked up again before it is changed.
bool System::pen_down(int x, int y) {
    Impl& s = *m_impl;
    const PenTarget target = s.target_at(x, y);
    switch (target.kind) {
    case PenTargetKind::Nothing:
        return false;
    case PenTargetKind::Button:
    case PenTargetKind::BarButton:
        return click(target.id);
    case PenTargetKind::BoxButton:
        return answer(target.id);
    case PenTargetKind::ListScroll:
    case PenTargetKind::ListThumb: {
        Window* list = s.open_control(target.id, ControlKind::List);
        if (list == nullptr) {
            return false;
        }
        if (target.kind == PenTargetKind::ListThumb) {
            s.dragged_list = list->handle;
            // Remembers where on the thumb the pen landed: a press at y 58 on a thumb whose top is
            // 50 keeps 8, so the first drag does not make the thumb jump to the pen.
            s.drag_offset = y - list_rows(s.display, *list).thumb.top;
        } else {
            s.scroll_list(*list, target.item);
        }
        return true;
    }
    case PenTargetKind::ListItem: {
        Window* list = s.open_control(target.id, ControlKind::List);
        if (list == nullptr) {
            return false;
        }
        s.choose_item(*list, target.item);
        return true;
    }
    case PenTargetKind::Edit: {
        Window* field = s.open_control(target.id, ControlKind::Edit);
        if (field == nullptr) {
            return false;
        }
        // The caret goes to the character boundary nearest the pen.
        const std::string text = s.control_text(*field);
        const Font font = font_of(field->control.font);
        const int left = field->frame.left + kEditTextInset;
        std::size_t caret = 0;
        int best = -1;
        for (const std::size_t at : boundaries(text)) {
            const int distance = std::abs(
                left + s.display.text_width(font, std::string_view(text).substr(0, at)) - x);
            // The first boundary is taken unconditionally, as best is still -1, and a tie keeps
            // the earlier one. With text starting at 100, characters 8 wide and the pen at 111,
            // the distances are 11, 3 and 5, so the caret goes after the first character.
            if (best < 0 || distance < best) {
                best = distance;
                caret = at;
            }
        }
        field->control.selection_start = field->control.selection_end =
            static_cast<std::uint16_t>(caret);
        s.invalidate(field->handle, field->frame, true);
        s.set_focus(field->handle);
        return true;
    }
    }
    return false;
}

bool System::pen_drag(int /*x*/, int y) {
    Impl& s = *m_impl;
    Window* list = s.find(s.dragged_list);
    // The held list may have gone, or a box or another dialog may have opened over it. The
    // pointers are compared because another dialog can have a list with the same id. Dropping the
    // handle ends the drag for good, even if the list becomes reachable again.
    if (list == nullptr || s.open_control(list->control.id, ControlKind::List) != list) {
        s.dragged_list = 0;
        return false;
    }
    // The thumb's top follows the pen; its place on the track is the top row.
    const ListRows view = list_rows(s.display, *list);
    const int room = view.track.height() - view.thumb.height();
    // The upper bound is never below 0, as clamp needs an ordered range even when the thumb fills
    // the track.
    const int moved = std::clamp(y - s.drag_offset - view.track.top, 0, std::max(room, 0));
    // Adding half of room rounds to the nearest row: 18 of 40 pixels with a last top row of 10
    // gives (180 + 20) / 40 = 5. Without room the list stays at row 0 and the division is skipped.
    const int first = room > 0 ? (moved * view.last_first + room / 2) / room : 0;
    const int before = list->control.first_row;
    s.scroll_list(*list, first);
    return list->control.first_row != before;
}

void System::pen_up() {
    m_impl->dragged_list = 0;
}

bool System::wheel(int x, int y, int notches) {
    Impl& s = *m_impl;
    if (s.box != 0 || s.modal.empty() || notches == 0) {
        return false;
    }
    const Window* d = s.find(s.modal.back());
    if (d == nullptr || d->ended) {
        return false;
    }
    for (const WindowHandle h : d->children) {
        Window* list = s.find(h);
        if (list != nullptr && list->visible && list->control.kind == ControlKind::List &&
            inside(list->frame, x, y)) {
            const int before = list->control.first_row;
            // Each notch is one row, positive toward the later items. The list under the pointer
            // scrolls whether or not it has the focus, and the result is false when it was already
            // at that end.
            s.scroll_list(*list, before + notches);
            return list->control.first_row != before;
        }
    }
    return false;
}

bool System::enter_text(std::string_view sjis_text) {
    Impl& s = *m_impl;
    Window* field = s.find(s.focused_edit());
    if (field == nullptr) {
        return false;
    }
    const ControlState& c = field->control;
    // The selection's start may lie after its end, so the two are put in order. When they are
    // equal nothing is replaced and the text goes in at the caret.
    const std::size_t from = std::min(c.selection_start, c.selection_end);
    const std::size_t to = std::max(c.selection_start, c.selection_end);
    s.replace_in_field(*field, from, to, sjis_text);
    return true;
}

bool System::erase_text() {
    Impl& s = *m_impl;
    Window* field = s.find(s.focused_edit());
    if (field == nullptr) {
        return false;
    }
    const ControlState& c = field->control;
    const std::string text = s.control_text(*field);
    std::size_t from =
        std::min<std::size_t>(std::min(c.selection_start, c.selection_end), text.size());
    const std::size_t to =
        std::min<std::size_t>(std::max(c.selection_start, c.selection_end), text.size());
    if (from == to) {
        // The character before the caret, whole.
        const std::vector<std::size_t> starts = boundaries(text);
        // The last boundary is the text's size and `to` is no larger, so the search always finds
        // an entry. With boundaries 0, 2, 3 and the caret at 2, the entry before is 0 and both
        // bytes of the first character go.
        const auto at = std::lower_bound(starts.begin(), starts.end(), to);
        // At the start of the text there is nothing to erase and no earlier entry to step back to;
        // the key still counts as handled because a field has the focus.
        if (at == starts.begin()) {
            return true;
        }
        from = *std::prev(at);
    }
    s.replace_in_field(*field, from, to, {});
    return true;
}

bool System::edit_focused() const {
    return m_impl->focused_edit() != 0;
}

} // namespace terminal
