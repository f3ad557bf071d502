// The controls of the dialogs: static text, buttons, edit fields that keep
// their text in the caller's buffer, and lists. Each answers the messages
// the tool sends it and asks to be repainted when its look changes.

#include "platform/sjis.h"
#include "system/private/state.h"

#include <algorithm>
#include <cstring>

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

namespace {

constexpr std::uint32_t kError = 0xFFFFFFFFU;     // -1
constexpr std::uint32_t kNoSpace = 0xFFFFFFFEU;   // -2: the list's storage is full
constexpr std::size_t kListHeaderBytes = 4;       // what the storage keeps besides items
constexpr std::size_t kListItemOverheadBytes = 3; // NUL and the item's offset
constexpr std::uint16_t kGetText = 0x000D;
constexpr std::uint16_t kGetTextLength = 0x000E;
constexpr std::uint16_t kListItemLength = 0x040B;
constexpr std::uint16_t kListCount = 0x040C;

// The LParam holds the address itself, so the caller's NUL-terminated bytes are read in place.
const char* text_at(LParam lparam) {
    return reinterpret_cast<const char*>(lparam);
}

// The messages only a list answers: its items, its selection and the
// storage the tool gave it.
template <class Repaint>
std::uint32_t list_message(ControlState& c, std::uint16_t message, std::uint16_t wparam,
                           LParam lparam, Repaint repaint) {
    switch (message) {
    // The storage is only accounted for: items live in c.items, and of the pointer no more is kept
    // than whether it was null. Items already in the list are counted again, so "AB" and "CDE"
    // make 4 + 5 + 6 = 15 bytes used.
    case msg::kListSetStorage:
        c.has_storage = lparam != 0;
        c.storage_bytes = wparam;
        c.storage_used = kListHeaderBytes;
        for (const std::string& item : c.items) {
            c.storage_used += item.size() + kListItemOverheadBytes;
        }
        return 1;
    case msg::kListAdd: {
        const std::string item = lparam != 0 ? std::string(text_at(lparam)) : std::string();
        const std::size_t cost = item.size() + kListItemOverheadBytes;
        // With 20 bytes of storage and 15 used, a two-byte item costs 5 and just fits, while a
        // three-byte one costs 6 and is refused. A refusal leaves the list unchanged. Without
        // storage there is no limit here.
        if (c.has_storage && c.storage_used + cost > c.storage_bytes) {
            return kNoSpace;
        }
        c.storage_used += cost;
        std::size_t at = wparam;
        // 0xFFFF, or a place beyond the end, appends.
        if (wparam == 0xFFFF || at > c.items.size()) {
            at = c.items.size();
        }
        c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(at), item);
        // Keeps the same item selected when one is put at or before it: with item 2 selected, an
        // insertion at 1 moves the selection to 3.
        if (c.selected >= 0 && static_cast<std::size_t>(c.selected) >= at) {
            ++c.selected;
        }
        repaint();
        return static_cast<std::uint32_t>(at);
    }
    case msg::kListClear:
        c.items.clear();
        c.selected = -1;
        c.storage_used = kListHeaderBytes;
        repaint();
        return 1;
    case msg::kListSelect:
        if (wparam < c.items.size()) {
            c.selected = wparam;
            repaint();
            return wparam;
        }
        // An index past the end clears the selection, and the answer is then kError.
        c.selected = -1;
        repaint();
        return kError;
    case msg::kListSelection:
        return c.selected >= 0 ? static_cast<std::uint32_t>(c.selected) : kError;
    case msg::kListItemText: {
        if (wparam >= c.items.size() || lparam == 0) {
            return kError;
        }
        const std::string& item = c.items[wparam];
        char* out = reinterpret_cast<char*>(lparam);
        // The message carries no buffer size. The caller must provide room for the item and its
        // NUL, which is one byte more than kListItemLength answers.
        std::memcpy(out, item.c_str(), item.size() + 1);
        return static_cast<std::uint32_t>(item.size());
    }
    case kListItemLength:
        return wparam < c.items.size() ? static_cast<std::uint32_t>(c.items[wparam].size())
                                       : kError;
    case kListCount:
        return static_cast<std::uint32_t>(c.items.size());
    default:
        return 0;
    }
}

} // namespace

// Cuts to at most `limit` bytes without splitting a two-byte Shift-JIS character. For "A" followed
// by such a character, a limit of 2 keeps only "A". A lead byte at the very end with no second
// byte is dropped too.
std::string_view sys::cut_whole(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t step =
            platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[end])) ? 2 : 1;
        if (end + step > limit || end + step > text.size()) {
            break;
        }
        end += step;
    }
    return text.substr(0, end);
}

std::string System::Impl::control_text(const Window& control) const {
    const ControlState& c = control.control;
    // With a buffer, its present content counts and not c.text, so what the tool wrote there
    // itself is seen. strnlen ends at buffer_size if the buffer holds no NUL.
    if (c.kind == ControlKind::Edit && c.buffer != nullptr && c.buffer_size > 0) {
        return std::string(c.buffer, strnlen(c.buffer, c.buffer_size));
    }
    if (c.kind == ControlKind::List) {
        // The index is valid because list_message sets it only within the items, moves it along
        // with insertions and resets it on clearing.
        return c.selected >= 0 ? c.items[static_cast<std::size_t>(c.selected)] : std::string();
    }
    return c.text;
}

void System::Impl::set_control_text(Window& control, std::string_view text) {
    ControlState& c = control.control;
    // A list's text is its selected item, so it cannot be set this way.
    if (c.kind == ControlKind::List) {
        return;
    }
    if (c.kind == ControlKind::Edit) {
        std::size_t limit = c.limit;
        // One byte of the buffer is left for the NUL: 8 bytes hold at most 7 of text, even when
        // the limit is higher.
        if (c.buffer != nullptr && c.buffer_size > 0) {
            limit = std::min<std::size_t>(limit, c.buffer_size - 1U);
        }
        const std::string_view kept = cut_whole(text, limit);
        c.text.assign(kept);
        if (c.buffer != nullptr && c.buffer_size > 0) {
            std::memset(c.buffer, 0, c.buffer_size);
            std::memcpy(c.buffer, kept.data(), kept.size());
        }
        // The selection is empty and sits behind the last byte kept.
        c.selection_start = c.selection_end = static_cast<std::uint16_t>(kept.size());
    } else {
        c.text.assign(text);
    }
    repaint_control(control);
}

// The messages every control answers, then those of its kind.
std::uint32_t System::Impl::control_procedure(Window& control, std::uint16_t message,
                                              std::uint16_t wparam, LParam lparam) {
    ControlState& c = control.control;
    auto repaint = [&] { repaint_control(control); };
    switch (message) {
    case msg::kSetText:
        set_control_text(control, lparam != 0 ? std::string_view(text_at(lparam)) : "");
        return 1;
    case kGetText: {
        if (lparam == 0 || wparam == 0) {
            return 0;
        }
        const std::string text = control_text(control);
        // `wparam` is the size of the caller's buffer with the NUL, so 10 gives up to 9 bytes of
        // text, cut between characters. The answer does not count the NUL.
        const std::string_view kept = cut_whole(text, wparam - 1U);
        char* out = reinterpret_cast<char*>(lparam);
        std::memcpy(out, kept.data(), kept.size());
        out[kept.size()] = '\0';
        return static_cast<std::uint32_t>(kept.size());
    }
    case kGetTextLength:
        return static_cast<std::uint32_t>(control_text(control).size());
    case msg::kSetFont:
        c.font = wparam;
        repaint();
        return 0;
    case msg::kSetRedraw:
        // The flag changes before the repaint, so switching redraw off paints nothing and
        // switching it on shows the changes made in between.
        c.redraw = wparam != 0;
        repaint();
        return 0;
    case msg::kKeyDown:
    case kKeyUp:
        // Keys belong to the dialog (or window) the control sits in.
        return deliver(control.parent, message, wparam, lparam, false);
    default:
        break;
    }
    if (c.kind == ControlKind::Edit) {
        return edit_message(control, message, wparam, lparam);
    }
    if (c.kind == ControlKind::List) {
        const std::uint32_t result =
            list_message(c, message, wparam, lparam, [&] { repaint_control(control); });
        // A selection the tool makes comes into view.
        place_list(display, control, c.first_row, message == msg::kListSelect);
        return result;
    }
    return 0;
}

// While redraw is off a change is stored but nothing is invalidated, which lets the tool fill a
// list without a repaint for each item.
void System::Impl::repaint_control(const Window& control) {
    if (control.control.redraw) {
        invalidate(control.handle, control.frame, true);
    }
}

std::uint32_t System::Impl::edit_message(Window& control, std::uint16_t message,
                                         std::uint16_t wparam, LParam lparam) {
    ControlState& c = control.control;
    auto repaint = [&] { repaint_control(control); };
    switch (message) {
    case msg::kEditSetBuffer: {
        // The text is taken before the buffer is swapped, since control_text reads the old one. It
        // is then written into the new buffer and replaces what that held. A null pointer or a
        // size of 0 leaves the field without a buffer, with its text in c.text.
        const std::string text = control_text(control);
        c.buffer = reinterpret_cast<char*>(lparam);
        c.buffer_size = c.buffer != nullptr ? wparam : 0;
        if (c.buffer_size == 0) {
            c.buffer = nullptr;
        }
        set_control_text(control, text);
        return 1;
    }
    case msg::kEditSetLimit:
        // 0 asks for the widest limit. Text already longer is set again to be cut: 8 single-byte
        // characters under a limit of 5 become 5.
        c.limit = wparam == 0 ? 0xFFFF : wparam;
        if (control_text(control).size() > c.limit) {
            set_control_text(control, control_text(control));
        }
        return 1;
    case msg::kEditSetSelection: {
        const auto length = static_cast<std::uint16_t>(control_text(control).size());
        // The low half is the start and the high half the end, both as byte offsets held to the
        // text's length. For a text of 6 bytes, 0xFFFF0000 selects from 0 to 6, which is all of
        // it.
        c.selection_start = std::min(static_cast<std::uint16_t>(lparam & 0xFFFF), length);
        c.selection_end = std::min(static_cast<std::uint16_t>((lparam >> 16) & 0xFFFF), length);
        repaint();
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace terminal
