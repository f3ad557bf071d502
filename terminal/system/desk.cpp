// The desk: what the user agent sees of the screen and what it can do.
// Actions change state and post messages; none calls the tool's code
// directly, so an agent is never entered again from inside its own step.

#include "system/private/state.h"
#include "text/cp932.h"

#include <sstream>

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

// The waits form a stack, so with a box open over a dialog the box is reported.
WaitKind System::waiting_on() const {
    return m_impl->waits.empty() ? WaitKind::Idle : m_impl->waits.back();
}

// Searches from the innermost dialog outwards and passes over those that are gone or have already
// ended. Controls whose id is kNoId are left out, since an agent would have no id to name them by.
std::optional<DialogView> System::dialog() const {
    const Impl& s = *m_impl;
    for (auto it = s.modal.rbegin(); it != s.modal.rend(); ++it) {
        const Window* d = s.find(*it);
        if (d == nullptr || d->ended) {
            continue;
        }
        DialogView view;
        view.template_name = d->template_name;
        for (const WindowHandle c : d->children) {
            const Window* w = s.find(c);
            if (w == nullptr || w->control.id == kNoId) {
                continue;
            }
            ControlView cv;
            cv.id = w->control.id;
            cv.kind = w->control.kind;
            cv.text = s.control_text(*w);
            cv.items = w->control.items;
            cv.selected = w->control.selected;
            view.controls.push_back(std::move(cv));
        }
        return view;
    }
    return std::nullopt;
}

std::optional<BoxView> System::message_box() const {
    const Window* b = m_impl->find(m_impl->box);
    if (b == nullptr) {
        return std::nullopt;
    }
    // The help screen is reported through here as well, with style 0, as its buttons don't depend
    // on the style.
    return BoxView{b->text, b->kind == WindowKind::Help ? std::uint16_t{0} : b->style};
}

// The gate for click, type and select: nothing in a dialog can be reached while a box is open,
// only the innermost dialog counts, and the control must be of the expected kind. Null covers all
// of these refusals.
Window* System::Impl::open_control(std::uint16_t id, ControlKind kind) {
    if (box != 0 || modal.empty()) {
        return nullptr;
    }
    Window* c = control_of(modal.back(), id);
    return c != nullptr && c->control.kind == kind ? c : nullptr;
}

bool System::click(std::uint16_t id) {
    Impl& s = *m_impl;
    if (s.box != 0) {
        return false;
    }
    if (!s.modal.empty()) {
        // The dialog goes first, so its button wins over a bar button whose command has the same
        // number. An id the dialog doesn't have falls through to the bars.
        if (Window* button = s.open_control(id, ControlKind::Button)) {
            s.press_button(*button);
            return true;
        }
    }
    // The buttons of the bar, named by their command.
    for (const auto& [bar, entry] : s.bars) {
        for (const WindowHandle h : entry.buttons) {
            if (Window* b = s.find(h); b != nullptr && b->control.command == id) {
                s.press_button(*b);
                return true;
            }
        }
    }
    return false;
}

bool System::type(std::uint16_t id, std::string_view sjis_text) {
    Impl& s = *m_impl;
    Window* field = s.open_control(id, ControlKind::Edit);
    if (field == nullptr) {
        return false;
    }
    // The handle is kept and the field looked up again after set_focus, so that no pointer from
    // before the focus change is used.
    const WindowHandle handle = field->handle;
    s.set_focus(handle);
    if (Window* f = s.find(handle)) {
        s.set_control_text(*f, sjis_text);
    }
    return true;
}

bool System::select(std::uint16_t id, std::string_view sjis_item) {
    Impl& s = *m_impl;
    Window* list = s.open_control(id, ControlKind::List);
    if (list == nullptr) {
        return false;
    }
    const std::vector<std::string>& items = list->control.items;
    // The item must match byte for byte in Shift-JIS. If the list holds the same text twice, the
    // first one is chosen.
    const auto found = std::find(items.begin(), items.end(), sjis_item);
    if (found == items.end()) {
        return false;
    }
    s.choose_item(*list, static_cast<int>(found - items.begin()));
    return true;
}

void System::key(std::uint16_t code) {
    Impl& s = *m_impl;
    // The target is the open box, else the focused control if it belongs to the innermost dialog,
    // else that dialog itself. With neither box nor dialog it is the focused window, or the main
    // window when the focus is gone. A focus left behind in an outer window thus gets no keys
    // while a dialog is open.
    WindowHandle target = s.box;
    if (target == 0 && !s.modal.empty()) {
        target = s.dialog_of(s.focus) == s.modal.back() ? s.focus : s.modal.back();
    }
    if (target == 0) {
        target = s.find(s.focus) != nullptr ? s.focus : s.main;
    }
    if (s.find(target) == nullptr) {
        return;
    }
    s.post(target, msg::kKeyDown, code, 0);
    s.post(target, kKeyUp, code, 0);
}

// Accepts only a button the box really shows and only the first answer. It sets the mark that
// run_box waits for; the window is closed there, not here.
bool System::answer(std::uint16_t button) {
    Impl& s = *m_impl;
    Window* b = s.find(s.box);
    if (b == nullptr || b->answered) {
        return false;
    }
    for (const BoxButton& choice : box_buttons(b->kind, b->style)) {
        if (choice.result == button) {
            b->answer = button;
            b->answered = true;
            return true;
        }
    }
    return false;
}

void System::wait(std::uint32_t ms) {
    Impl& s = *m_impl;
    // Waits add up while one is still running: at 1000 ms with a wait until 1500, another 200
    // gives 1700. One that ran out at 800 counts from now, giving 1200.
    s.wait_until = std::max(s.wait_until.value_or(s.now_ms), s.now_ms) + ms;
}

void System::close_main_window() {
    Impl& s = *m_impl;
    if (s.find(s.main) != nullptr) {
        s.record({"window_closed", {}});
        // Set before the close message is posted, so it already holds when that message is
        // handled. Without a main window nothing is recorded or posted.
        s.closed_by_user = true;
        s.post(s.main, msg::kClose, 0, 0);
    }
}

void System::paint_pending() {
    Impl& s = *m_impl;
    for (const WindowHandle h : s.paint_order()) {
        s.update(h);
    }
}

bool System::save_screen(const std::filesystem::path& file) const {
    // Paint what is pending first, so the picture shows what the user sees.
    Impl& s = *m_impl;
    for (const WindowHandle h : s.paint_order()) {
        Window* w = s.find(h);
        // Only windows the system paints itself are brought up to date. Tool and dialog windows
        // are passed over, and their invalid areas stay pending.
        if (w != nullptr && w->visible && !w->invalid.empty() && w->kind != WindowKind::Tool &&
            w->kind != WindowKind::Dialog) {
            s.paint_system_window(*w);
        }
    }
    return s.display.save_png(file);
}

std::string System::describe_screen() const {
    std::ostringstream out;
    // A box comes before a dialog because it blocks the dialog's controls; the main window is
    // mentioned only when there is neither.
    if (const auto b = message_box()) {
        out << (waiting_on() == WaitKind::Help ? "the help screen" : "a message box") << " \""
            << cp932_to_utf8_replacing(b->text) << "\"";
        return out.str();
    }
    if (const auto d = dialog()) {
        out << "the dialog \"" << cp932_to_utf8_replacing(d->template_name) << "\" with";
        for (const ControlView& c : d->controls) {
            static constexpr const char* kKinds[] = {"text", "button", "edit", "list"};
            // kKinds is indexed by the value of ControlKind, so its order must follow the
            // enumeration. The stream is set back to decimal after the id, since the hex setting
            // would otherwise stay in force.
            out << " " << kKinds[static_cast<int>(c.kind)] << " 0x" << std::hex << std::uppercase
                << c.id << std::dec;
            if (c.kind != ControlKind::List) {
                out << " \"" << cp932_to_utf8_replacing(c.text) << "\"";
                continue;
            }
            // A list with every item, the selected one marked, so that a
            // "select" that did not fit can be mended from the report.
            out << " [";
            // With the second of two items selected this writes ["A", *"B"]; a selection outside
            // the list marks none.
            for (std::size_t i = 0; i < c.items.size(); ++i) {
                out << (i > 0 ? ", " : "") << (static_cast<int>(i) == c.selected ? "*" : "") << "\""
                    << cp932_to_utf8_replacing(c.items[i]) << "\"";
            }
            out << "]";
        }
        return out.str();
    }
    out << (m_impl->find(m_impl->main) != nullptr ? "the tool's window, no dialog or message box"
                                                  : "no window of the tool");
    return out.str();
}

} // namespace terminal
