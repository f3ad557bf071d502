#include "shell/button_bar.h"

#include "core/process.h"
#include "platform/device.h"

namespace shell {

std::uint16_t create_button_bar(platform::WindowHandle window) {
    process.button_bar = platform::svc::make_button_bar(process.app_instance, window);
    return process.button_bar != 0 ? 1 : 0;
}

std::uint16_t set_button_bar_buttons(std::uint16_t which) {
    const void* table = which == 0 ? kHelpButtonTable.data() : nullptr;
    return platform::svc::fill_button_bar(process.button_bar, table);
}

} // namespace shell
