#pragma once
// The window tree: every window with its control state, the registered
// classes, the order top-level windows are painted in, the focus and the
// main window. Lookups and insertion here; what creation and destruction
// send and paint is the system's.

#include "platform/service_args.h"
#include "system/private/geometry.h"
#include "system/system.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace terminal::sys {

using platform::LParam;
using platform::WindowHandle;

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
    int first_row = 0;             // a list's item at its top
    bool has_storage = false;      // a list given its item storage (0x425)
    std::size_t storage_bytes = 0; // its size
    std::size_t storage_used = 0;
    bool redraw = true;
    std::uint16_t font = 0x3000;
    std::uint16_t command = 0; // a button bar button's command
};

// What a popup saved of the screen it covers. On a display nobody sees
// only the count is kept: the save is there, with no pixel in it to put
// back, so the windows under it repaint as they would.
struct SaveUnder {
    std::size_t pixels = 0;         // 0: nothing saved
    std::vector<std::uint8_t> grey; // `pixels` grey levels, or none on a blind display

    bool empty() const { return pixels == 0; }
    void clear() {
        pixels = 0;
        grey.clear();
    }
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
    // A dialog, box or help screen: the pixels it covers as they were when
    // it appeared, put back when it goes; `stale` is where a tool's window
    // drew under it since, which that window repaints instead.
    SaveUnder under;
    Box stale;
};

struct ClassEntry {
    std::string name;
    std::uint16_t instance = 0;
    platform::WindowProcedure procedure = nullptr;
};

struct WindowTree {
    std::map<WindowHandle, std::unique_ptr<Window>> windows;
    std::vector<WindowHandle> order; // top-level windows and popups, bottom first
    std::vector<ClassEntry> classes;
    WindowHandle focus = 0;
    WindowHandle main = 0;
    WindowHandle next_handle = 0x0100;
    std::uint16_t next_instance = 0x1000;

    // Windows stay where they are until destroyed, so the last two found
    // are remembered: each context the console releases looks up its
    // window and the windows above it.
    Window* find(WindowHandle handle);
    const Window* find(WindowHandle handle) const;
    // Before a window is taken out of the tree.
    void forget_found();
    // A new window under a fresh handle: a control or bar button among its
    // parent's children, anything else on top of the order.
    Window& add_window(WindowKind kind, WindowHandle parent);
    std::vector<WindowHandle> paint_order() const;
    Window* control_of(WindowHandle dialog, std::uint16_t id);
    WindowHandle dialog_of(WindowHandle control) const;
    Box centred_over(WindowHandle owner, int width, int height) const;

private:
    Window* lookup(WindowHandle handle) const;

    struct Found {
        WindowHandle handle = 0;
        Window* window = nullptr;
    };
    mutable std::array<Found, 2> m_found{};
    mutable std::size_t m_next_found = 0;
};

} // namespace terminal::sys
