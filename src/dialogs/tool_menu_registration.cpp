/*
 * Keeps a compress and a decompress entry for this program in the store's tool menu.
 * standalone_start drives it: it asks query_tool_menu, then either adds both entries or opens the
 * dialog whose procedure can remove them. The store finds entries by program path and kind, so
 * process.program_path must be set before these functions run. Outcomes of the store calls end as
 * message boxes, while the dialog's own result serves just to tell that it could not be created.
 */
#include "dialogs/tool_menu_registration.h"

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "dialogs/dialog_frame.h"
#include "docstore/store.h"
#include "docstore/tool_menu.h"
#include "platform/device.h"
#include "platform/sjis.h"

#include <cstring>

namespace dialogs {

namespace {

using core::job_state;
using core::process;
using core::UserMessage;

void report(UserMessage message) {
    core::show_message(process.main_window, message, platform::box::kStyleOk);
}

} // namespace

void make_tool_menu_entry(std::uint16_t kind, docstore::ToolMenuEntry& entry) {
    entry = docstore::ToolMenuEntry{};
    entry.kind = kind;
    const bool compress = kind == tool_entry::kCompress;
    const char* title = compress ? config::tool_table.freeze_title : config::tool_table.melt_title;
    // With a command configured the table keeps no default titles; a menu
    // entry without a title could not be chosen, so it gets the default.
    if (title[0] == '\0') {
        title = platform::sjis(compress ? u8"圧縮" : u8"解凍");
    }
    core::copy_text(entry.title, sizeof entry.title, title);
    core::copy_text(entry.tool_name, sizeof entry.tool_name, platform::sjis(u8"圧縮／解凍ツール"));
    // The field holds the path's first 64 bytes, without NUL when it is full.
    const std::size_t path_bytes =
        core::bounded_length(process.program_path, sizeof entry.module_path);
    // Copies without a terminator of its own: a 20-byte path is ended by the zeros the entry was
    // reset to above, while a path of 64 bytes or more fills the field to its last byte.
    std::memcpy(entry.module_path, process.program_path, path_bytes);
    core::copy_text(entry.label, sizeof entry.label,
                    platform::sjis(compress ? u8"  圧縮  " : u8"  解凍  "));
}

std::int16_t query_tool_menu() {
    // Asking for the compress entry alone is enough as long as both entries are added and removed
    // together. If just the decompress entry is left, the answer is 0 and standalone_start tries
    // to add the pair.
    const std::uint16_t answer =
        docstore::find_tool_entry(process.program_path, tool_entry::kCompress);
    if (answer == docstore::store_code::kMissing) {
        return 0;
    }
    // A code other than found or missing becomes -1 rather than 0, so the caller does not try to
    // add entries to a menu it could not read.
    return answer == docstore::store_code::kOk ? 1 : -1;
}

std::uint16_t add_tool_menu_entries() {
    // Both entries go in with one change of the file, or neither does.
    docstore::ToolMenuEntry entries[2];
    make_tool_menu_entry(tool_entry::kCompress, entries[0]);
    make_tool_menu_entry(tool_entry::kDecompress, entries[1]);
    return docstore::add_tool_entries(entries, 2);
}

std::uint16_t remove_tool_menu_entries() {
    // Gone is gone: an entry that was not there (the other one taken out by
    // other means) is no failure.
    const std::uint16_t kinds[] = {tool_entry::kCompress, tool_entry::kDecompress};
    const std::uint16_t result =
        docstore::remove_tool_entries(process.program_path, kinds, 2, nullptr);
    return result == docstore::store_code::kOk || result == docstore::store_code::kMissing ? 1 : 0;
}

std::int16_t open_registration_dialog(platform::WindowHandle owner) {
    return platform::svc::modal_dialog(process.app_instance, platform::sjis(u8"単体起動"), owner,
                                       registration_dialog_procedure, 0);
}

std::int16_t registration_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                           std::uint16_t wparam, platform::LParam lparam) {
    switch (message) {
    case platform::msg::kDialogInit:
        // Set before the first paint, because the kPaint case passes open_dialog on to
        // paint_dialog_frame.
        job_state.open_dialog = kind::kRegistration;
        focus_control(dialog, kKeepButton);
        for (const std::uint16_t id : {kKeepButton, kRemoveButton}) {
            set_control_font(dialog, id, kButtonFont);
        }
        return 0;
    case platform::msg::kCommand:
        if (wparam == kKeepButton) {
            post_dialog_close(dialog, 1);
        } else if (wparam == kRemoveButton) {
            // The dialog closes with 1 whether or not the removal worked, so this message is where
            // the user learns of a failure.
            report(remove_tool_menu_entries() == 1 ? UserMessage::kToolMenuRemoved
                                                   : UserMessage::kToolNotRemoved);
            post_dialog_close(dialog, 1);
        }
        return 0;
    case kFocusMoveMessage: {
        const auto direction = static_cast<std::uint16_t>(lparam & 0xFFFFU);
        // Directions other than 1 and 3 are left unhandled. With two buttons both accepted
        // directions do the same: from kKeepButton the focus goes to kRemoveButton, and from there
        // back.
        if (direction != 1 && direction != 3) {
            return 0;
        }
        focus_control(dialog, wparam == kKeepButton ? kRemoveButton : kKeepButton);
        return 1;
    }
    case platform::msg::kPaint:
        paint_dialog_frame(dialog, job_state.open_dialog);
        return 0;
    case platform::msg::kClose:
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        return 1;
    default:
        return 0;
    }
}

std::uint16_t standalone_start() {
    const std::int16_t registered = query_tool_menu();
    if (registered < 0) {
        report(UserMessage::kReadWriteFailed);
    } else if (registered == 0) {
        const std::uint16_t added = add_tool_menu_entries();
        // The store's code arrives unchanged from add_tool_menu_entries. A full menu and a lack of
        // space have messages of their own, and the remaining codes share the general one.
        switch (added) {
        case docstore::store_code::kOk:
            report(UserMessage::kToolMenuAdded);
            break;
        case docstore::store_code::kToolMenuFull:
            report(UserMessage::kToolMenuFull);
            break;
        case docstore::store_code::kNoSpace:
            report(UserMessage::kToolMenuNoSpace);
            break;
        default:
            report(UserMessage::kToolMenuNotRegistered);
            break;
        }
    } else if (open_registration_dialog(process.main_window) == kDialogNotCreated) {
        // Any other dialog result needs no message here, since the dialog reports a removal
        // itself.
        report(UserMessage::kModuleNotLoaded);
    }
    return 1;
}

} // namespace dialogs
