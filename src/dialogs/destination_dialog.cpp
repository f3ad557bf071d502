#include "dialogs/destination_dialog.h"

#include "core/fresh_start.h"
#include "core/job_state.h"
#include "core/process.h"
#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "storage/far_memory.h"

namespace dialogs {

namespace msg = platform::msg;
namespace id = destination_id;
using core::job_state;

DestinationDialogState destination_dialog;

void reset_destination_dialog() {
    free_folder_list();
    storage::release_far_block(&destination_dialog.folder_names);
    core::start_afresh(destination_dialog);
}

std::int16_t open_destination_dialog(platform::WindowHandle owner) {
    return platform::svc::modal_dialog(core::process.app_instance,
                                       platform::sjis(u8"圧縮解凍先指定"), owner,
                                       destination_dialog_procedure, 0);
}

namespace {

// The folder-list message: the list is filled once initialisation is over.
void on_folder_list(platform::WindowHandle dialog) {
    const platform::WindowHandle list = platform::svc::dialog_item(dialog, id::kList);
    // Without storage for the list there is nothing to fill, so this failure leaves at once,
    // before the listing and the labels.
    if (prepare_folder_list(list) != 1) {
        post_dialog_close(dialog, 0);
        return;
    }
    // Only result 0 closes the dialog. With 4 (card unusable) or 5 (no folders) it stays open, so
    // the user can still switch to the other medium.
    if (fill_folder_list(dialog, list) == 0) {
        post_dialog_close(dialog, 0);
    }
    show_destination_labels(dialog, 1);
}

// Changes to the other medium and goes back if its folders can't be loaded. From the card,
// folder_medium becomes the main unit; if the fill then answers 5, it is set to the card again and
// the label, not yet touched, still matches.
void on_switch_medium(platform::WindowHandle dialog) {
    // The selection is taken while folder_medium still names the medium it was made on. Its result
    // is not needed here, as switching is allowed with no folder selected.
    take_folder_selection(dialog, id::kSwitch);
    const std::uint16_t before = job_state.folder_medium;
    job_state.folder_medium =
        before == core::medium::kCard ? core::medium::kMainUnit : core::medium::kCard;
    const platform::WindowHandle list = platform::svc::dialog_item(dialog, id::kList);
    if (fill_folder_list(dialog, list) == 1) {
        show_destination_labels(dialog, 0);
    } else {
        job_state.folder_medium = before;
    }
}

void on_command(platform::WindowHandle dialog, std::uint16_t command) {
    switch (command) {
    case id::kOk:
        // OK closes the dialog only once a folder has been taken. Otherwise it stays open for
        // another choice.
        if (take_folder_selection(dialog, id::kOk) == 1) {
            post_dialog_close(dialog, 1);
        }
        break;
    case id::kCancel:
        cancel_job(dialog);
        break;
    case id::kSwitch:
        on_switch_medium(dialog);
        break;
    default:
        break;
    }
}

} // namespace

std::int16_t destination_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                          std::uint16_t wparam, platform::LParam lparam) {
    switch (message) {
    case msg::kDialogInit:
        // These pointers are overwritten, not released, so blocks from an earlier opening must be
        // gone by now: the close handler calls free_folder_list, and reset_destination_dialog does
        // so as well.
        destination_dialog.list_storage = nullptr;
        destination_dialog.folder_entries = nullptr;
        job_state.open_dialog = kind::kDestination;
        set_control_font(dialog, id::kSwitch, kButtonFont);
        set_control_font(dialog, id::kOk, kButtonFont);
        set_control_font(dialog, id::kCancel, kButtonFont);
        // Posted, not called, so that this handler returns before the listing starts.
        platform::svc::post_message(dialog, kFolderListMessage, 0, 0);
        return 1;
    case kFolderListMessage:
        on_folder_list(dialog);
        return 0;
    case msg::kCommand:
        on_command(dialog, wparam);
        return 0;
    case msg::kKeyDown:
        // Escape comes back as a kCancel command and so takes the same path through cancel_job as
        // the button.
        press_on_escape(dialog, wparam, id::kCancel);
        return 0;
    case kFocusMoveMessage:
        return move_destination_focus(dialog, wparam, static_cast<std::uint16_t>(lparam & 0xFFFF));
    case msg::kPaint:
        paint_dialog_frame(dialog, job_state.open_dialog);
        return 0;
    // wParam carries the result given to post_dialog_close. Releasing the list here covers OK,
    // Cancel and the failures alike.
    case msg::kClose:
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        free_folder_list();
        return 1;
    default:
        return 0;
    }
}

// The heading and caption depend on the operation alone, so they are set only when `full` is 1, on
// the first display. The medium's label is set on each call, which is all that a switch of medium
// needs.
void show_destination_labels(platform::WindowHandle dialog, std::uint16_t full) {
    const bool decompress = job_state.linkage.operation == core::operation::kDecompress;
    if (full == 1) {
        set_control_text(dialog, id::kHeading,
                         decompress ? platform::sjis(u8"解凍ツール <<解凍先指定>>")
                                    : platform::sjis(u8"圧縮ツール <<圧縮先指定>>"));
        set_control_text(dialog, id::kCaption,
                         decompress ? platform::sjis(u8"解凍先フォルダ：")
                                    : platform::sjis(u8"圧縮先フォルダ："));
    }
    const bool main_unit = job_state.folder_medium == core::medium::kMainUnit;
    const char* medium = nullptr;
    if (decompress) {
        medium = main_unit ? platform::sjis(u8"解凍先：本体") : platform::sjis(u8"解凍先：カード");
    } else {
        medium = main_unit ? platform::sjis(u8"圧縮先：本体") : platform::sjis(u8"圧縮先：カード");
    }
    set_control_text(dialog, id::kMedium, medium);
}

// Looks up the row of the focused control and picks the column for the direction. From OK, code 4
// goes to Cancel and a second code 4 wraps round to the switch button. The answer is 1 only if the
// focus moved.
std::int16_t move_destination_focus(platform::WindowHandle dialog, std::uint16_t focused,
                                    std::uint16_t direction) {
    // Codes 1 and 3 go between the list and the buttons; 2 and 4 step back
    // and forth through switch, OK, Cancel.
    struct Move {
        std::uint16_t from;
        std::uint16_t up_down; // codes 1 and 3
        std::uint16_t back;    // code 2
        std::uint16_t forth;   // code 4
    };
    static constexpr std::uint16_t kNone = 0;
    static constexpr Move kMoves[] = {
        {id::kList, id::kOk, kNone, kNone},
        {id::kSwitch, id::kList, id::kCancel, id::kOk},
        {id::kOk, id::kList, id::kSwitch, id::kCancel},
        {id::kCancel, id::kList, id::kOk, id::kSwitch},
    };
    for (const Move& m : kMoves) {
        if (m.from != focused) {
            continue;
        }
        // A direction outside 1 to 4 leaves the target at kNone and is answered like a blocked
        // move, such as code 2 or 4 in the list.
        std::uint16_t target = kNone;
        if (direction == 1 || direction == 3) {
            target = m.up_down;
        } else if (direction == 2) {
            target = m.back;
        } else if (direction == 4) {
            target = m.forth;
        }
        if (target == kNone) {
            return 0;
        }
        focus_control(dialog, target);
        return 1;
    }
    return 0;
}

} // namespace dialogs
