#pragma once
// The window system: its parts (window tree, message queue and timers,
// modal loops, button bars, drawing contexts, the terminal's input) and
// what works across them. Only the system's own sources include this.

#include "platform/service_args.h"
#include "system/private/button_bars.h"
#include "system/private/geometry.h"
#include "system/private/message_queue.h"
#include "system/private/modal_state.h"
#include "system/private/paint_contexts.h"
#include "system/private/terminal_input.h"
#include "system/private/window_tree.h"
#include "system/system.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace terminal::sys {

using platform::LParam;
using platform::WindowHandle;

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
// where they start on screen, and, when not all fit, its scroll bar at the
// right edge (arrows, the track between them and the thumb on it).
// Drawing and the pen share it.
struct ListRows {
    int first = 0;
    int rows = 1;
    int top = 0;
    int row_height = 1;
    int last_first = 0; // the top row when the last item shows at the bottom
    bool bar = false;
    Box up, down, track, thumb;
    int text_right = 0; // where the items' text is cut, on screen
};
ListRows list_rows(const Display& display, const Window& list);
// Rows that fit in a list of that frame.
int list_row_count(const Display& display, const Window& list);
// The top row that keeps `first` in range and, when `reveal` is set, the
// selection in view.
void place_list(const Display& display, Window& list, int first, bool reveal);
// The longest head of `text` of at most `limit` bytes that does not cut a
// double-byte character.
std::string_view cut_whole(std::string_view text, std::size_t limit);
// Where an edit field's text starts, right of its left edge.
inline constexpr int kEditTextInset = 5;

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

// The window system composes its parts; the methods below are what spans
// them (a delivery finds a window, a dialog runs the queue, painting walks
// the tree).
struct System::Impl : sys::WindowTree,
                      sys::MessageQueue,
                      sys::ModalState,
                      sys::ButtonBars,
                      sys::PaintContexts,
                      sys::TerminalInput {
    Impl(System& owner, Display& d, platform::Dos& o, Settings s, EventLog* e, UserAgent* u);

    System& desk;
    Display& display;
    platform::Dos& dos;
    Settings settings;
    EventLog* events = nullptr;
    UserAgent* user = nullptr;
    MessageRecorder* recorder = nullptr;

    // windows.cpp
    std::uint32_t create_window(const platform::args::CreateWindow& a);
    void destroy_window(sys::WindowHandle handle);
    void show_window(sys::WindowHandle handle, bool visible);
    sys::WindowHandle set_focus(sys::WindowHandle handle);
    // A popup's save-under: kept as it appears, put back as it goes (the
    // windows under it repaint only what a save cannot restore).
    void save_under(sys::Window& popup);
    void uncover(const sys::Window& popup);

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
    void give_up();

    // paint.cpp
    void invalidate(sys::WindowHandle window, const sys::Box& area, bool erase);
    void invalidate(sys::Window& window, const sys::Box& area, bool erase);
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
    void give_up_dialog(sys::WindowHandle dialog, int& stage);
    // Moves a list's selection for a key (arrows, page up and down, home,
    // end); false when the key is not one of them or an arrow at an end.
    bool list_key(sys::Window& list, std::uint16_t key);
    std::uint32_t control_procedure(sys::Window& control, std::uint16_t message,
                                    std::uint16_t wparam, sys::LParam lparam);
    // The messages only an edit field answers: its buffer, limit and selection.
    std::uint32_t edit_message(sys::Window& control, std::uint16_t message, std::uint16_t wparam,
                               sys::LParam lparam);
    // Invalidates the control unless its redraw is off.
    void repaint_control(const sys::Window& control);
    std::string control_text(const sys::Window& control) const;
    void set_control_text(sys::Window& control, std::string_view text);
    void dialog_key(sys::WindowHandle dialog, std::uint16_t key);
    void press_button(sys::Window& button);
    // A control of the innermost open dialog, when no message box is over it.
    sys::Window* open_control(std::uint16_t id, ControlKind kind);

    // pen.cpp
    PenTarget target_at(int x, int y) const;
    // A button of a bar under the point, and whether there is one.
    PenTarget bar_button_at(int x, int y) const;
    bool in_bar(int x, int y) const;
    // A list's thumb the pen holds, and how far below the thumb's top.
    sys::WindowHandle dragged_list = 0;
    int drag_offset = 0;
    // Scrolls a list to the top row `first` (kept in range).
    void scroll_list(sys::Window& list, int first);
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

    // system.cpp: the device services by group; empty when `id` is not
    // one of the group's.
    std::optional<std::uint32_t> serve_queue(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_windows(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_painting(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_dialogs(platform::Service id, void* record);
    std::optional<std::uint32_t> serve_machine(platform::Service id, void* record);
    // Which of the five groups above served each service number, learnt
    // from the first call; kServiceGroups until then.
    static constexpr std::uint8_t kServiceGroups = 5;
    std::array<std::uint8_t, 256> service_group = [] {
        std::array<std::uint8_t, 256> unknown{};
        unknown.fill(kServiceGroups);
        return unknown;
    }();
    // A command for one of the dialog's buttons (pressed, or Enter or Esc
    // turned into it) is told as the button that ended or moved the dialog.
    void record_button(const sys::Window& dialog, std::uint16_t id);
};

} // namespace terminal
