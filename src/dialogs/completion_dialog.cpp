#include "dialogs/completion_dialog.h"

#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "shell/process.h"

namespace dialogs {

std::int16_t open_completion_dialog(platform::WindowHandle owner) {
    static const char* const name = platform::sjis(u8"終了ﾒｯｾｰｼﾞ");
    return platform::svc::modal_dialog(shell::process.app_instance, name, owner,
                                       completion_dialog_procedure, 0);
}

std::int16_t completion_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                         std::uint16_t wparam, platform::LParam) {
    if (message == platform::msg::kClose) {
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        return 1;
    }
    return 0;
}

} // namespace dialogs
