// How the system's own windows look: the controls of dialogs, the button
// bar's buttons, message boxes and the help screen. All is drawn straight
// onto the display in screen coordinates.

#include "platform/sjis.h"
#include "system/private/state.h"

#include <algorithm>

namespace terminal {

using namespace sys;

namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kDark = 5;
constexpr std::uint8_t kLight = 12;
constexpr std::uint8_t kWhite = 15;
// A list's scroll bar, and the side of its arrows.
constexpr int kListBarWidth = 13;

} // namespace

// Turns the font number kept in a control back into a Font. Any number other than Console's or
// Button's gives Title, so an unknown number still draws.
Font sys::font_of(std::uint16_t font_id) {
    switch (font_id) {
    case static_cast<std::uint16_t>(Font::Console):
        return Font::Console;
    case static_cast<std::uint16_t>(Font::Button):
        return Font::Button;
    default:
        return Font::Title;
    }
}

// The 4 is two pixels of border above and below the rows, the 2 a gap between rows. With a line
// height of 16 a frame 100 high holds 96 / 18 = 5 rows. A frame too low for one row still counts
// as 1, so paging and scrolling have something to work with.
int sys::list_row_count(const Display& display, const Window& list) {
    const int row_height = display.line_height(font_of(list.control.font)) + 2;
    return std::max(1, (list.frame.height() - 4) / row_height);
}

// Stores the new top row. With `reveal` it is first moved just far enough to bring the selected
// row into view, then held within the list. With 5 rows, 12 items, item 9 selected and `first` 0,
// the first clamp gives 5 and the second, 0 to 7, leaves it. The second clamp must come last, as
// the first one's lower bound can be negative.
void sys::place_list(const Display& display, Window& list, int first, bool reveal) {
    ControlState& c = list.control;
    const int rows = list_row_count(display, list);
    if (reveal && c.selected >= 0) {
        first = std::clamp(first, c.selected - rows + 1, c.selected);
    }
    c.first_row = std::clamp(first, 0, std::max(0, static_cast<int>(c.items.size()) - rows));
}

// Works out the list's layout in screen pixels from its current state and changes nothing.
// draw_list paints from it and list_key takes its page size from it, so both agree on the rows.
ListRows sys::list_rows(const Display& display, const Window& list) {
    const ControlState& c = list.control;
    ListRows view;
    view.row_height = display.line_height(font_of(c.font)) + 2;
    view.rows = list_row_count(display, list);
    const int count = static_cast<int>(c.items.size());
    view.last_first = std::max(0, count - view.rows);
    // Clamped again here because the stored row may lie past the end once the list holds fewer
    // items.
    view.first = std::clamp(c.first_row, 0, view.last_first);
    view.top = list.frame.top + 2;
    view.text_right = list.frame.right - 2;
    // The bar only when some items do not fit; arrows square, the thumb
    // as long as the share of the items in view.
    view.bar = count > view.rows && list.frame.height() >= 3 * kListBarWidth;
    // Without a bar the text keeps the full inner width, and the boxes of the arrows, track and
    // thumb stay as they were default-made.
    if (!view.bar) {
        return view;
    }
    const Box& f = list.frame;
    // Box edges are inclusive, so this is 13 pixels wide and lies just inside the frame line.
    const Box bar{f.right - kListBarWidth, f.top + 1, f.right - 1, f.bottom - 1};
    view.text_right = bar.left - 1;
    view.up = {bar.left, bar.top, bar.right, bar.top + kListBarWidth - 1};
    view.down = {bar.left, bar.bottom - kListBarWidth + 1, bar.right, bar.bottom};
    view.track = {bar.left, view.up.bottom + 1, bar.right, view.down.top - 1};
    const int track = view.track.height();
    // A track of 60 with 5 of 20 items in view gives a thumb of 15. Long lists stop at 8 so the
    // thumb stays visible; std::min keeps the lower bound from passing the upper one, which
    // std::clamp requires.
    const int thumb = std::clamp(track * view.rows / count, std::min(track, 8), track);
    const int room = track - thumb;
    // The last possible top row puts the thumb exactly at the track's end. With room 45,
    // last_first 15 and first 5 it starts 15 pixels down. Multiplying before dividing keeps the
    // integer result from collapsing to 0.
    const int top =
        view.track.top + (view.last_first > 0 ? room * view.first / view.last_first : 0);
    view.thumb = {bar.left, top, bar.right, top + thumb - 1};
    return view;
}

namespace {

void draw_button(Display& display, const Box& place, std::string_view caption, Font font,
                 bool focused) {
    const platform::Rect r = rect_of(place);
    display.fill(r, kWhite);
    display.frame(r, kBlack);
    if (focused) {
        display.frame(rect_of(inflate(place, -1)), kBlack);
    }
    // Labels of the button bar come padded with blanks; centre what is seen.
    const std::size_t first = caption.find_first_not_of(' ');
    const std::size_t last = caption.find_last_not_of(' ');
    // A caption of blanks alone must not reach substr, which throws for a start of npos. For two
    // blanks, OK and two blanks, first is 2 and last 3, so two bytes are kept.
    const std::string_view seen = first == std::string_view::npos
                                      ? std::string_view()
                                      : caption.substr(first, last - first + 1);
    const int x = place.left + (place.width() - display.text_width(font, seen)) / 2;
    const int y = place.top + (place.height() - display.line_height(font)) / 2;
    // Two pixels in, so a caption too wide for the button spares both the outer frame and the
    // focus frame.
    const platform::Rect clip = rect_of(inflate(place, -2));
    display.draw_text(font, x, y, seen, kBlack, &clip);
}

// An edit field: its text, and the marked part or the caret when it has
// the focus.
void draw_edit(Display& display, const Window& w, const std::string& text, bool focused) {
    const ControlState& c = w.control;
    const Font font = font_of(c.font);
    const int line = display.line_height(font);
    const int text_y = w.frame.top + (w.frame.height() - line) / 2;
    const platform::Rect frame = rect_of(w.frame);
    const platform::Rect inner = rect_of(inflate(w.frame, -2));
    display.fill(frame, kWhite);
    display.frame(frame, focused ? kBlack : kDark);
    const int x = w.frame.left + kEditTextInset;
    display.draw_text(font, x, text_y, text, kBlack, &inner);
    // The offsets count bytes and are cut to the length of the text passed in, because substr
    // throws for a start past the end.
    const std::size_t from = std::min<std::size_t>(c.selection_start, text.size());
    const std::size_t to = std::min<std::size_t>(c.selection_end, text.size());
    if (focused && from < to) {
        const std::string_view all(text);
        // Both edges are measured as widths of the text before them, so characters of different
        // widths work. With 8-pixel characters, from 2 and to 5, the mark runs from x + 16 to x +
        // 39; the 1 is taken off because the right edge is inclusive.
        const int x0 = x + display.text_width(font, all.substr(0, from));
        const int x1 = x + display.text_width(font, all.substr(0, to)) - 1;
        const platform::Rect marked =
            rect_of(intersect({x0, text_y, x1, text_y + line - 1}, box_of(inner)));
        display.fill(marked, kBlack);
        // Only the marked part is drawn again, white on the black fill, and the same box clips it
        // so that no white falls outside the mark.
        display.draw_text(font, x0, text_y, all.substr(from, to - from), kWhite, &marked);
    } else if (focused) {
        // With nothing marked, the selection's end is the caret's place; at the text's length the
        // caret stands after the last character.
        const int caret = x + display.text_width(font, std::string_view(text).substr(0, to));
        display.line(caret, text_y, caret, text_y + line - 1, kBlack);
    }
}

// An arrow of a list's scroll bar: a small triangle pointing up or down.
void draw_arrow(Display& display, const Box& place, bool up) {
    const platform::Rect r = rect_of(place);
    display.fill(r, kLight);
    display.frame(r, kBlack);
    const int cx = place.left + place.width() / 2;
    const int cy = place.top + place.height() / 2;
    // Rows 1, 3, 5 and 7 pixels wide, growing from the tip. Both directions cover cy - 2 to cy +
    // 1, so the two arrows sit alike in their boxes.
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        display.line(cx - i, y, cx + i, y, kBlack);
    }
}

// A list: the rows that fit, the selected one inverted, and the scroll bar
// when not all fit.
void draw_list(Display& display, const Window& w, bool focused) {
    const ControlState& c = w.control;
    const Font font = font_of(c.font);
    const platform::Rect frame = rect_of(w.frame);
    const ListRows view = list_rows(display, w);
    // The right edge stops at text_right, so long items are cut before the scroll bar.
    const platform::Rect inner = rect_of(intersect(
        inflate(w.frame, -2), {w.frame.left, w.frame.top, view.text_right, w.frame.bottom}));
    display.fill(frame, kWhite);
    display.frame(frame, focused ? kBlack : kDark);
    const int row = view.row_height;
    for (int i = 0; i < view.rows; ++i) {
        const auto index = static_cast<std::size_t>(view.first) + static_cast<std::size_t>(i);
        // The row count is at least 1 and may exceed the items, so this also ends the loop at once
        // for an empty list.
        if (index >= c.items.size()) {
            break;
        }
        const int y = view.top + i * row;
        // A selection of -1 equals no index, so nothing is inverted.
        const bool marked = static_cast<int>(index) == c.selected;
        if (marked) {
            display.fill(rect_of(intersect({w.frame.left + 2, y, view.text_right, y + row - 1},
                                           box_of(inner))),
                         kBlack);
        }
        display.draw_text(font, w.frame.left + 4, y + 1, c.items[index], marked ? kWhite : kBlack,
                          &inner);
    }
    // Painted back to front: the arrows and the thumb cover parts of the track and of its dividing
    // line.
    if (view.bar) {
        display.fill(rect_of(view.track), kLight);
        display.line(view.track.left, view.up.top, view.track.left, view.down.bottom, kBlack);
        draw_arrow(display, view.up, true);
        draw_arrow(display, view.down, false);
        display.fill(rect_of(view.thumb), kWhite);
        display.frame(rect_of(view.thumb), kBlack);
    }
}

// A control of a dialog; static text takes its dialog's background.
void draw_control(Display& display, const Window& w, const std::string& text,
                  std::uint8_t background, bool focused) {
    const ControlState& c = w.control;
    const Font font = font_of(c.font);
    const platform::Rect frame = rect_of(w.frame);
    switch (c.kind) {
    case ControlKind::Text: {
        const int text_y = w.frame.top + (w.frame.height() - display.line_height(font)) / 2;
        // Filling the whole frame first removes what a longer earlier caption left behind.
        display.fill(frame, background);
        display.draw_text(font, w.frame.left, text_y, c.text, kBlack, &frame);
        break;
    }
    case ControlKind::Button:
        draw_button(display, w.frame, c.text, font, focused);
        break;
    case ControlKind::Edit:
        draw_edit(display, w, text, focused);
        break;
    case ControlKind::List:
        draw_list(display, w, focused);
        break;
    }
}

// A message box or the help screen: its lines, then its buttons.
void draw_box(Display& display, const Window& w) {
    const platform::Rect frame = rect_of(w.frame);
    display.fill(frame, kWhite);
    display.frame(frame, kBlack);
    display.frame(rect_of(inflate(w.frame, -1)), kBlack);
    const int line = display.line_height(Font::Title) + (w.kind == WindowKind::Help ? 2 : 4);
    int y = w.frame.top + 12;
    const std::vector<BoxButton> buttons = box_buttons(w.kind, w.style);
    // The text area ends four pixels above the first button, so the buttons' places must be known
    // before any line is drawn.
    const int text_bottom = box_button_place(w, 0, buttons.size()).top - 4;
    const platform::Rect clip =
        rect_of({w.frame.left + 4, w.frame.top + 4, w.frame.right - 4, text_bottom});
    int x = w.frame.left + 24;
    std::size_t first = 0;
    if (w.kind == WindowKind::Help) {
        const platform::Rect heading =
            rect_of({w.frame.left + 2, w.frame.top + 2, w.frame.right - 2, w.frame.top + 21});
        display.fill(heading, kLight);
        display.draw_text(Font::Title, w.frame.left + 8, w.frame.top + 4,
                          platform::to_sjis(u8"ヘルプ"), kBlack, &heading);
        y = w.frame.top + 26;
        x = w.frame.left + 12;
        // Only the help screen starts at a scrolled line; a message box starts at its first.
        first = static_cast<std::size_t>(w.first_line);
    }
    // The 4 allows for the blank gap counted in a message box's line height: a line of 16 + 4
    // needs only its 16 to fit. Lines that do not fit are left out.
    for (std::size_t i = first; i < w.lines.size() && y + line <= text_bottom + 4; ++i) {
        display.draw_text(Font::Title, x, y, w.lines[i], kBlack, &clip);
        y += line;
    }
    // The first button is drawn with the focus frame whatever window holds the focus.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        draw_button(display, box_button_place(w, i, buttons.size()),
                    platform::to_sjis(buttons[i].caption), Font::Button, i == 0);
    }
}

} // namespace

// Draws the whole window even when only part of it was invalid. update() calls it for the kinds
// that have no procedure of the tool's to send a paint message to.
void System::Impl::paint_system_window(Window& w) {
    const bool focused = focus == w.handle;
    switch (w.kind) {
    case WindowKind::Control: {
        // Static text needs the parent's background to blend in. If the parent is gone, the
        // fallback is the same grey that modal_dialog gives its dialogs.
        const Window* parent = find(w.parent);
        draw_control(display, w, control_text(w), parent != nullptr ? parent->background : kLight,
                     focused);
        break;
    }
    case WindowKind::BarButton:
        draw_button(display, w.frame, w.control.text, font_of(w.control.font), false);
        break;
    case WindowKind::MessageBox:
    case WindowKind::Help:
        draw_box(display, w);
        break;
    // These are painted through their procedures with begin_paint and end_paint, so there is
    // nothing to draw here.
    case WindowKind::Tool:
    case WindowKind::Dialog:
        break;
    }
    // Cleared because the full frame is now fresh; otherwise update() would paint the window again
    // at each call.
    w.invalid = {};
    w.erase = false;
    // The whole frame is passed, not the area that was invalid, since all of it was overdrawn and
    // any window above it there must be repainted.
    invalidate_above(w.handle, w.frame);
}

} // namespace terminal
