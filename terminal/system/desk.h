#pragma once
// What a user of the terminal sees and does while the tool waits: the
// dialog or message box on screen with the texts of its controls, and the
// pen and key actions a person would take. The window system offers it to
// its user agent at each wait; tests may use it directly.

#include "resources/templates.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// One control of a dialog; texts are Shift-JIS.
struct ControlView {
    std::uint16_t id = 0;
    ControlKind kind = ControlKind::Text;
    std::string text;               // caption, edit text, or a list's selected item
    std::vector<std::string> items; // list items
    int selected = -1;              // list selection, -1 none
};

struct DialogView {
    std::string template_name; // Shift-JIS
    std::vector<ControlView> controls;
};

struct BoxView {
    std::string text; // Shift-JIS, lines split at "\n"
    std::uint16_t style = 0;
};

// What the tool waits on when it asks for the user.
enum class WaitKind {
    Idle,       // the tool's own message loop (or a key wait) has nothing to do
    Dialog,     // a modal dialog from a template
    MessageBox, // a message box
    Help,       // the help screen (closed with answer ok, or the key esc or enter)
};

// What the pen would touch at a point of the screen. Only what the user
// may act on now counts: the open message box's buttons, else the buttons
// of the window's bar (also under a dialog) and the innermost dialog's
// controls.
// A list's scroll bar: its arrows and track move the list (`item` is the
// row that comes to the top), its thumb is dragged.
enum class PenTargetKind {
    Nothing,
    Button,
    Edit,
    ListItem,
    BoxButton,
    BarButton,
    ListScroll,
    ListThumb
};

struct PenTarget {
    PenTargetKind kind = PenTargetKind::Nothing;
    // A control's id, a box button's result value, or a bar button's command.
    std::uint16_t id = 0;
    int item = -1; // the list item, for ListItem; the new top row, for ListScroll
    bool operator==(const PenTarget&) const = default;
};

class Desk {
public:
    virtual ~Desk() = default;

    virtual WaitKind waiting_on() const = 0;
    // The topmost modal dialog, if one is open.
    virtual std::optional<DialogView> dialog() const = 0;
    // The message box on screen (also the help screen, with style 0).
    virtual std::optional<BoxView> message_box() const = 0;

    // Actions. Those that name a control answer false when the open
    // dialog has no such control of that kind (or no such item).
    virtual bool click(std::uint16_t id) = 0;
    virtual bool type(std::uint16_t id, std::string_view sjis_text) = 0;
    virtual bool select(std::uint16_t id, std::string_view sjis_item) = 0;
    virtual void key(std::uint16_t code) = 0;
    // Presses the message box button with this result value (1 ok, 2
    // cancel, 4 retry, 6 yes, 7 no); false when the box has no such button.
    virtual bool answer(std::uint16_t button) = 0;
    // Lets virtual time pass; the timers that fall due fire in order.
    virtual void wait(std::uint32_t ms) = 0;
    // The system closes the tool's main window (message 0x10).
    virtual void close_main_window() = 0;

    // The pen and the keyboard of an interactive user, in screen pixels.
    // The defaults touch nothing, for desks without a screen.
    virtual PenTarget hit_test(int /*x*/, int /*y*/) const { return {}; }
    // Does what the pen does there: presses a button, selects a list item,
    // focuses an edit field (the caret goes where the pen is). False when
    // it touched nothing.
    virtual bool pen_down(int /*x*/, int /*y*/) { return false; }
    // The pen moves while it is down (a list's thumb follows it), and is
    // lifted.
    virtual bool pen_drag(int /*x*/, int /*y*/) { return false; }
    virtual void pen_up() {}
    // The wheel turned `notches` (positive: towards the user, down) with
    // the pointer at (x, y): a list there scrolls; false when none is.
    virtual bool wheel(int /*x*/, int /*y*/, int /*notches*/) { return false; }
    // Puts Shift-JIS text into the focused edit field at its caret, in
    // place of its selection and within its limit; false without one.
    virtual bool enter_text(std::string_view /*sjis_text*/) { return false; }
    // Erases the selection, or the character before the caret.
    virtual bool erase_text() { return false; }
    virtual bool edit_focused() const { return false; }

    virtual bool save_screen(const std::filesystem::path& file) const = 0;
    // A short UTF-8 account of what is on screen, for mismatch reports.
    virtual std::string describe_screen() const = 0;
};

} // namespace terminal
