#pragma once
// The window system's state: windows in a tree, classes, the message
// queue, timers on virtual time, the modal loops that are open, and the
// button bars. Only the system's own sources include this.

#include "display/box.h"
#include "platform/service_args.h"
#include "system/system.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace terminal::sys {

using platform::LParam;
using platform::WindowHandle;

// Screen rectangles are the display's.
using display::Box;
using display::box_of;
using display::intersect;
using display::rect_of;
Box unite(const Box& a, const Box& b);
Box inflate(const Box& a, int by);

enum class WindowKind { Tool, Dialog, Control, BarButton, MessageBox, Help };

struct ControlState {
    std::uint16_t id = 0;
    ControlKind kind = ControlKind::Text;
    std::string text;       // caption; an edit's text while it has no buffer
    char* buffer = nullptr; // an edit's caller buffer (0x40F)
    std::uint16_t buffer_size = 0;
    std::uint16_t limit = 0xFFFF; // an edit's length limit in bytes (0x415)
    std::uint16_t selection_start = 0;
    std::uint16_t selection_end = 0;
    std::vector<std::string> items; // list items
    int selected = -1;
    bool has_storage = false;      // a list given its item storage (0x425)
    std::size_t storage_bytes = 0; // its size
    std::size_t storage_used = 0;
    bool redraw = true;
    std::uint16_t font = 0x3000;
    std::uint16_t command = 0; // a button bar button's command
};

struct Window {
    WindowHandle handle = 0;
    WindowKind kind = WindowKind::Tool;
    WindowHandle parent = 0; // controls: their dialog or window; popups: their owner
    std::uint16_t instance = 0;
    platform::WindowProcedure procedure = nullptr;
    platform::DialogProcedure dialog_procedure = nullptr;
    Box frame;  // on screen, border included
    Box client; // on screen
    bool visible = false;
    Box invalid; // on screen
    bool erase = false;
    std::uint8_t background = 7;
    std::vector<WindowHandle> children;
    ControlState control;
    // A modal dialog.
    std::string template_name; // Shift-JIS
    bool ended = false;
    std::int16_t result = 0;
    // A message box or the help screen.
    std::string text; // Shift-JIS
    std::vector<std::string> lines;
    std::uint16_t style = 0;
    std::uint16_t answer = 0;
    bool answered = false;
    int first_line = 0; // help: the line shown at the top
};

struct ClassEntry {
    std::string name;
    std::uint16_t instance = 0;
    platform::WindowProcedure procedure = nullptr;
};

struct Queued {
    platform::Message message;
    bool quit = false;
};

struct Timer {
    WindowHandle window = 0;
    std::uint16_t id = 0;
    std::uint32_t interval_ms = 0;
    std::uint64_t due_ms = 0;
};

struct ButtonBar {
    WindowHandle window = 0;
    std::vector<WindowHandle> buttons;
};

struct OpenContext {
    WindowHandle window = 0;
    Box painted;
};

// The buttons of a message box style, first the one Enter presses, last
// the one Esc presses; captions UTF-8.
struct BoxButton {
    std::uint16_t result = 0;
    const char8_t* caption = u8"";
};
std::vector<BoxButton> box_buttons(WindowKind kind, std::uint16_t style);
Font font_of(std::uint16_t font_id);
// The place of button i of a box, on screen.
Box box_button_place(const Window& box, std::size_t index, std::size_t count);

// How a list shows its items: the item at the top, how many rows fit and
// where they start on screen. Drawing and the pen share it.
struct ListRows {
    int first = 0;
    int rows = 1;
    int top = 0;
    int row_height = 1;
};
ListRows list_rows(const Display& display, const Window& list);
// The longest head of `text` of at most `limit` bytes that does not cut a
// double-byte character.
std::string_view cut_whole(std::string_view text, std::size_t limit);
// Where an edit field's text starts, right of its left edge.
inline constexpr int kEditTextInset = 3;

// Messages the system itself sends or posts.
inline constexpr std::uint16_t kQuit = 0x0012;
// The id of a template's fixed labels, which the tool never asks for.
inline constexpr std::uint16_t kNoId = 0xFFFF;
inline constexpr std::uint16_t kKeyUp = 0x0101;
inline constexpr std::uint16_t kEditGotFocus = 0x0100; // high word of a field's command
inline constexpr std::uint16_t kListSelectionChanged = 0x0001;
// Deliveries allowed after the run is given up, before everything stops.
inline constexpr int kAbandonBudget = 10000;

} // namespace terminal::sys

namespace terminal {

struct System::Impl {
    Impl(System& owner, Display& d, platform::Dos& o, Settings s, EventLog* e, UserAgent* u);

    System& desk;
    Display& display;
    platform::Dos& dos;
    Settings settings;
    EventLog* events = nullptr;
    UserAgent* user = nullptr;
    MessageRecorder* recorder = nullptr;
    CardPower card_power;
    bool input_busy = false;
    std::uint16_t input_mode = 0;
    std::vector<InputRequest> input_requests;

    std::map<sys::WindowHandle, std::unique_ptr<sys::Window>> windows;
    std::vector<sys::WindowHandle> order; // top-level windows and popups, bottom first
    std::vector<sys::ClassEntry> classes;
    std::deque<sys::Queued> queue;
    std::vector<sys::Timer> timers;
    std::map<std::uint16_t, sys::ButtonBar> bars;
    std::map<platform::ContextHandle, sys::OpenContext> contexts;
    std::vector<sys::WindowHandle> modal; // open modal dialogs, innermost last
    std::vector<WaitKind> waits;          // what each open modal loop waits on
    sys::WindowHandle box = 0;            // the open message box or help screen
    sys::WindowHandle focus = 0;
    sys::WindowHandle main = 0;
    sys::WindowHandle next_handle = 0x0100;
    std::uint16_t next_instance = 0x1000;
    std::uint16_t next_bar = 1;
    std::uint64_t now_ms = 0;
    std::optional<std::uint64_t> wait_until;
    bool abandoned = false;
    bool close_posted = false;
    bool quit_delivered = false;
    int abandoned_deliveries = 0;

    // windows.cpp
    sys::Window* find(sys::WindowHandle handle);
    const sys::Window* find(sys::WindowHandle handle) const;
    sys::Window& add_window(sys::WindowKind kind, sys::WindowHandle parent);
    std::vector<sys::WindowHandle> paint_order() const;
    std::uint32_t create_window(const platform::args::CreateWindow& a);
    void destroy_window(sys::WindowHandle handle);
    void show_window(sys::WindowHandle handle, bool visible);
    sys::WindowHandle set_focus(sys::WindowHandle handle);
    sys::Window* control_of(sys::WindowHandle dialog, std::uint16_t id);
    sys::WindowHandle dialog_of(sys::WindowHandle control) const;
    sys::Box centred_over(sys::WindowHandle owner, int width, int height) const;

    // queue.cpp
    void post(sys::WindowHandle window, std::uint16_t message, std::uint16_t wparam,
              sys::LParam lparam);
    std::uint32_t deliver(sys::WindowHandle window, std::uint16_t message, std::uint16_t wparam,
                          sys::LParam lparam, bool sent);
    std::uint32_t dispatch(const platform::Message& message);
    std::uint32_t default_procedure(sys::WindowHandle window, std::uint16_t message,
                                    std::uint16_t wparam, sys::LParam lparam);
    std::optional<sys::Queued> take_queued();
    std::optional<platform::Message> take_paint();
    std::uint32_t get_message(platform::Message* out);
    bool idle();
    // One turn of a modal wait (a box or a dialog): a queued message or a
    // paint is dispatched, else time runs on. A quit is not dispatched: it
    // sets `quit_seen`, and the wait ends and queues it again for the loop
    // outside.
    enum class ModalTurn : std::uint8_t { Went, Quit, GaveUp };
    ModalTurn modal_turn(bool& quit_seen);
    void start_timer(sys::WindowHandle window, std::uint16_t id, std::uint16_t interval_ms);
    void stop_timer(sys::WindowHandle window, std::uint16_t id);
    void give_up();

    // paint.cpp
    void invalidate(sys::WindowHandle window, const sys::Box& area, bool erase);
    void invalidate_above(sys::WindowHandle window, const sys::Box& area);
    void invalidate_under(const sys::Box& area, sys::WindowHandle except);
    platform::ContextHandle begin_paint(sys::WindowHandle window, platform::PaintRecord* paint);
    void end_paint(sys::WindowHandle window, const platform::PaintRecord* paint);
    void default_paint(sys::WindowHandle window);
    void update(sys::WindowHandle window);
    platform::ContextHandle get_context(sys::WindowHandle window);
    void release_context(platform::ContextHandle context);
    void scroll(const platform::args::Scroll& a);
    void paint_system_window(sys::Window& window);

    // dialogs.cpp and controls.cpp
    std::int16_t modal_dialog(const platform::args::ModalDialog& a);
    void end_dialog(sys::WindowHandle dialog, std::int16_t value);
    void give_up_dialog(sys::WindowHandle dialog, bool& close_sent);
    std::uint32_t control_procedure(sys::Window& control, std::uint16_t message,
                                    std::uint16_t wparam, sys::LParam lparam);
    std::string control_text(const sys::Window& control) const;
    void set_control_text(sys::Window& control, std::string_view text);
    void dialog_key(sys::WindowHandle dialog, std::uint16_t key);
    void press_button(sys::Window& button);
    // A control of the innermost open dialog, when no message box is over it.
    sys::Window* open_control(std::uint16_t id, ControlKind kind);

    // pen.cpp
    PenTarget target_at(int x, int y) const;
    // Selects a list's item as the user does: focus and a notification.
    void choose_item(sys::Window& list, int index);
    // The focused edit field of the innermost dialog, when no box is over
    // it; 0 when none.
    sys::WindowHandle focused_edit() const;
    // Replaces the field's bytes [from, to) with `text` (cut to its limit)
    // and puts the caret after what went in.
    void replace_in_field(sys::Window& field, std::size_t from, std::size_t to,
                          std::string_view text);

    // boxes.cpp
    std::uint16_t message_box(sys::WindowHandle owner, std::string_view text, std::uint16_t style);
    std::uint16_t help(sys::WindowHandle window, const char* file, std::uint16_t topic);
    void box_key(std::uint16_t key);
    std::uint16_t run_box(sys::WindowHandle box_window, WaitKind kind);

    // services.cpp
    std::uint32_t make_button_bar(const platform::args::MakeButtonBar& a);
    std::uint32_t drop_button_bar(std::uint16_t bar);
    std::uint32_t fill_button_bar(const platform::args::FillButtonBar& a);
    std::uint32_t character_input(platform::args::CharacterInput& a);
    std::uint32_t start_program(const char* path);
    std::uint16_t card_power_answer(std::uint16_t request) const;

    void record(Event event);
    // A command for one of the dialog's buttons (pressed, or Enter or Esc
    // turned into it) is told as the button that ended or moved the dialog.
    void record_button(const sys::Window& dialog, std::uint16_t id);
};

} // namespace terminal
