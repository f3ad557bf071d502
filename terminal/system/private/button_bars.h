#pragma once
// The button bars the tool made, by number, each a window and its buttons.

#include "platform/service_args.h"

#include <cstdint>
#include <map>
#include <vector>

namespace terminal::sys {

using platform::WindowHandle;

struct ButtonBar {
    WindowHandle window = 0;
    std::vector<WindowHandle> buttons;
};

struct ButtonBars {
    std::map<std::uint16_t, ButtonBar> bars;
    std::uint16_t next_bar = 1;
};

} // namespace terminal::sys
