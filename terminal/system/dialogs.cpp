// Modal dialogs from the resources' templates: the dialog and its controls
// are made, the dialog procedure hears 0x110 with the caller's value, and
// the system runs the dialog's own loop until end dialog (45).

#include "platform/sjis.h"
#include "system/private/state.h"
#include "text/cp932.h"

namespace terminal {

using namespace sys;
namespace msg = platform::msg;

namespace {

constexpr int kDialogBorder = 2;
constexpr std::uint8_t kDialogGrey = 12;
// The button Return presses when the focus is on no button: OK.
constexpr std::uint16_t kDefaultButton = 1;

// Static text cannot hold the focus, so it is passed over when the first focus is chosen.
bool takes_focus(ControlKind kind) {
    return kind != ControlKind::Text;
}

} // namespace

std::int16_t System::Impl::modal_dialog(const platform::args::ModalDialog& a) {
    if (a.template_name == nullptr || a.procedure == nullptr) {
        return -1;
    }
    const DialogTemplate* t = find_dialog_template(a.template_name);
    if (t == nullptr) {
        return -1;
    }
    const WindowHandle owner = find(a.owner) != nullptr ? a.owner : 0;
    Window& d = add_window(WindowKind::Dialog, owner);
    d.dialog_procedure = a.procedure;
    d.instance = a.instance;
    d.template_name = a.template_name;
    d.frame = centred_over(owner, t->width + 2 * kDialogBorder, t->height + 2 * kDialogBorder);
    d.client = inflate(d.frame, -kDialogBorder);
    d.background = kDialogGrey;
    const WindowHandle dialog = d.handle;
    const Box client = d.client;
    WindowHandle first_focus = 0;
    for (const ControlTemplate& ct : t->controls) {
        Window& c = add_window(WindowKind::Control, dialog);
        c.control.id = ct.id;
        c.control.kind = ct.kind;
        c.control.text = platform::to_sjis(ct.caption);
        c.control.font =
            static_cast<std::uint16_t>(ct.kind == ControlKind::Button ? Font::Button : Font::Title);
        c.frame = {client.left + ct.x, client.top + ct.y, client.left + ct.x + ct.width - 1,
                   client.top + ct.y + ct.height - 1};
        c.client = c.frame;
        c.visible = true;
        c.background = ct.kind == ControlKind::Text ? kDialogGrey : 15;
        if (first_focus == 0 && takes_focus(ct.kind)) {
            first_focus = c.handle;
        }
    }
    record({"dialog", {{"template", cp932_to_utf8_replacing(a.template_name)}}});

    const WindowHandle previous_focus = focus;
    modal.push_back(dialog);
    waits.push_back(WaitKind::Dialog);
    const std::uint32_t init = deliver(dialog, msg::kDialogInit, first_focus, a.init_value, true);
    if (init != 0 && first_focus != 0 && dialog_of(focus) != dialog) {
        set_focus(first_focus);
    }
    show_window(dialog, true);

    bool quit_seen = false;
    int give_up_stage = 0;
    for (;;) {
        const Window* w = find(dialog);
        if (w == nullptr || w->ended) {
            break;
        }
        // A quit ends the dialog as giving up does.
        if (modal_turn(quit_seen) != ModalTurn::Went) {
            give_up_dialog(dialog, give_up_stage);
        }
    }
    const Window* w = find(dialog);
    const std::int16_t result = w != nullptr ? w->result : std::int16_t{0};
    if (w != nullptr) {
        destroy_window(dialog);
    }
    modal.pop_back();
    waits.pop_back();
    if (find(previous_focus) != nullptr) {
        set_focus(previous_focus);
    }
    if (quit_seen) {
        queue.push_front({platform::Message{0, kQuit, 0, 0, 0, 0, 0}, true});
    }
    record({"dialog_end",
            {{"template", cp932_to_utf8_replacing(a.template_name)},
             {"result", std::int64_t{result}}}});
    return result;
}

// Ids of other controls, or of none, are ignored, so only real buttons reach the record.
void System::Impl::record_button(const Window& dialog, std::uint16_t id) {
    const Window* button = control_of(dialog.handle, id);
    if (button == nullptr || button->control.kind != ControlKind::Button) {
        return;
    }
    record({"button",
            {{"template", cp932_to_utf8_replacing(dialog.template_name)},
             {"id", std::int64_t{id}},
             {"caption", cp932_to_utf8_replacing(button->control.text)}}});
}

void System::Impl::give_up_dialog(WindowHandle dialog, int& stage) {
    // A run given up leaves a dialog by its own cancel first (the tool's
    // dialogs take Escape as their cancel button), so that the job stops
    // there rather than going on as after a dialog ended without a choice.
    if (abandoned && stage == 0) {
        stage = 1;
        deliver(dialog, platform::msg::kKeyDown, 0x1B, 0, true);
        return;
    }
    // Then as the user would close it, so that the dialog releases what it
    // holds; a dialog that stays open is ended with 0.
    if (stage < 2) {
        stage = 2;
        deliver(dialog, msg::kClose, 0, 0, true);
        return;
    }
    end_dialog(dialog, 0);
}

// Only marks the dialog and stores the value; modal_dialog sees the mark and destroys the window.
// The first end counts, and a later value is ignored.
void System::Impl::end_dialog(WindowHandle dialog, std::int16_t value) {
    Window* d = find(dialog);
    if (d == nullptr || d->kind != WindowKind::Dialog || d->ended) {
        return;
    }
    d->ended = true;
    d->result = value;
    // The caller frees the fields' buffers right after this; keep their
    // texts and never touch those buffers again.
    for (const WindowHandle c : d->children) {
        if (Window* control = find(c); control != nullptr && control->control.buffer != nullptr) {
            // The text must be taken while the buffer is still attached, since control_text may
            // read from it.
            control->control.text = control_text(*control);
            control->control.buffer = nullptr;
            control->control.buffer_size = 0;
        }
    }
}

void System::Impl::dialog_key(WindowHandle dialog, std::uint16_t key) {
    const Window* d = find(dialog);
    if (d == nullptr || d->ended) {
        return;
    }
    std::uint16_t direction = 0;
    switch (key) {
    case 0x26: // up
        direction = 1;
        break;
    case 0x25: // left
        direction = 2;
        break;
    case 0x28: // down
        direction = 3;
        break;
    case 0x27: // right
    case 0x09: // tab
        direction = 4;
        break;
    default:
        break;
    }
    Window* focused = dialog_of(focus) == dialog ? find(focus) : nullptr;
    // A list takes the keys that move through it; at its ends the arrows
    // go on as moves of the focus.
    if (focused != nullptr && focused->control.kind == ControlKind::List &&
        list_key(*focused, key)) {
        return;
    }
    if (direction != 0) {
        const std::uint16_t id = focused != nullptr ? focused->control.id : 0;
        deliver(dialog, msg::kFocusMove, id, direction, true);
        return;
    }
    if ((key == 0x0D || key == 0x20) && focused != nullptr &&
        focused->control.kind == ControlKind::Button) {
        press_button(*focused);
        return;
    }
    // Return elsewhere (in a field, in a list) presses the default button,
    // the dialog's OK (id 1).
    if (key == 0x0D) {
        if (Window* ok = control_of(dialog, kDefaultButton);
            ok != nullptr && ok->control.kind == ControlKind::Button) {
            press_button(*ok);
        }
    }
}

bool System::Impl::list_key(Window& list, std::uint16_t key) {
    const int count = static_cast<int>(list.control.items.size());
    if (count == 0) {
        return false;
    }
    const int at = list.control.selected;
    const int page = std::max(1, list_rows(display, list).rows - 1);
    int to = at;
    switch (key) {
    case 0x26: // up
        to = at > 0 ? at - 1 : at;
        break;
    case 0x28: // down
        to = at < 0 ? 0 : std::min(at + 1, count - 1);
        break;
    case 0x21: // page up
        to = std::max(0, at - page);
        break;
    case 0x22: // page down
        to = std::min(count - 1, std::max(at, 0) + page);
        break;
    case 0x24: // home
        to = 0;
        break;
    case 0x23: // end
        to = count - 1;
        break;
    default:
        return false;
    }
    if (to == at) {
        // The first item and up, the last and down: the focus moves on.
        return key != 0x26 && key != 0x28;
    }
    choose_item(list, to);
    return true;
}

void System::Impl::press_button(Window& button) {
    // Handle, dialog and id are taken before set_focus, so the button is not read after the focus
    // change. The command is posted, which means the press is handled in a later turn. A bar
    // button posts to its parent and does not take the focus.
    const WindowHandle handle = button.handle;
    if (button.kind == WindowKind::BarButton) {
        post(button.parent, msg::kCommand, button.control.command, 0);
        return;
    }
    const WindowHandle dialog = dialog_of(handle);
    const std::uint16_t id = button.control.id;
    set_focus(handle);
    if (dialog != 0) {
        post(dialog, msg::kCommand, id, handle);
    }
}

} // namespace terminal
