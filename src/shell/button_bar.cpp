/*
 * Creates the window's button bar and keeps its handle in core::process, where the fill call reads
 * it, so creation comes first; both answer 0 on failure.
 */
#include "shell/button_bar.h"

#include "core/process.h"
#include "platform/device.h"

namespace shell {

std::uint16_t create_button_bar(platform::WindowHandle window) {
    core::process.button_bar = platform::svc::make_button_bar(core::process.app_instance, window);
    return core::process.button_bar != 0 ? 1 : 0;
}

std::uint16_t set_button_bar_buttons(std::uint16_t which) {
    const void* table = which == 0 ? kHelpButtonTable.data() : nullptr;
    return platform::svc::fill_button_bar(core::process.button_bar, table);
}

} // namespace shell
