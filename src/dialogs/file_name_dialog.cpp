#include "dialogs/file_name_dialog.h"

#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "shell/process.h"
#include "storage/far_memory.h"

namespace dialogs {

FileNameDialogState file_name_dialog;

void reset_file_name_dialog() {
    storage::release_far_block(&file_name_dialog.title_field_buffer);
    storage::release_far_block(&file_name_dialog.file_field_buffer);
    file_name_dialog = FileNameDialogState{};
}

std::int16_t open_file_name_dialog(platform::WindowHandle owner) {
    static const char* const name = platform::sjis(u8"ﾌｧｲﾙ名指定");
    return platform::svc::modal_dialog(shell::process.app_instance, name, owner,
                                       file_name_dialog_procedure, 0);
}

std::int16_t file_name_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                        std::uint16_t wparam, platform::LParam) {
    if (message == platform::msg::kClose) {
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        reset_file_name_dialog();
        return 1;
    }
    return 0;
}

} // namespace dialogs
