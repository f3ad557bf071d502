#include "dialogs/destination_dialog.h"

#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "shell/process.h"
#include "storage/far_memory.h"

namespace dialogs {

DestinationDialogState destination_dialog;

void reset_destination_dialog() {
    free_folder_list();
    storage::release_far_block(&destination_dialog.folder_names);
    destination_dialog = DestinationDialogState{};
}

std::int16_t open_destination_dialog(platform::WindowHandle owner) {
    static const char* const name = platform::sjis(u8"圧縮解凍先指定");
    return platform::svc::modal_dialog(shell::process.app_instance, name, owner,
                                       destination_dialog_procedure, 0);
}

void free_folder_list() {
    storage::release_far_block(&destination_dialog.list_storage);
    storage::release_far_block(&destination_dialog.folder_entries);
}

} // namespace dialogs

namespace dialogs {
std::int16_t destination_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                          std::uint16_t wparam, platform::LParam) {
    if (message == platform::msg::kClose) {
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        free_folder_list();
        return 1;
    }
    return 0;
}
} // namespace dialogs
