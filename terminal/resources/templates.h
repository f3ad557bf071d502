#pragma once
// The dialog templates of the terminal's resources: the four dialogs the
// tool opens by name, each a list of controls with fixed ids and kinds,
// placed on the 640 x 240 screen with their captions. Names and captions
// are kept as UTF-8 here and given out as Shift-JIS.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace terminal {

enum class ControlKind { Text, Button, Edit, List };

struct ControlTemplate {
    std::uint16_t id = 0;
    ControlKind kind = ControlKind::Text;
    // Place inside the dialog's client area, in pixels.
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    const char8_t* caption = u8""; // UTF-8; the text it shows until the tool sets one
};

struct DialogTemplate {
    const char8_t* name = u8""; // UTF-8
    std::int16_t width = 0;     // client area, centred over the owner
    std::int16_t height = 0;
    std::span<const ControlTemplate> controls;
};

// The template of that Shift-JIS name, or null when the resources have none.
const DialogTemplate* find_dialog_template(std::string_view sjis_name);

} // namespace terminal
