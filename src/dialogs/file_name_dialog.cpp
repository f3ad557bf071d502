#include "dialogs/file_name_dialog.h"

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/fresh_start.h"
#include "core/job_state.h"
#include "core/sjis_text.h"
#include "dialogs/dialog_frame.h"
#include "platform/device.h"
#include "platform/sjis.h"
#include "storage/far_memory.h"

namespace dialogs {

namespace msg = platform::msg;
namespace id = file_name_id;
using core::job_state;

FileNameDialogState file_name_dialog;

namespace {

constexpr platform::LParam kWholeText = 0xFFFF0000U; // from the first character to the end
constexpr std::uint16_t kGotFocus = 0x100;
constexpr std::uint16_t kTitleInputMode = 0x34;
constexpr std::uint16_t kNameInputMode = 0x8000;

FileNameDialogState& state() {
    return file_name_dialog;
}

platform::LParam far_address(const void* p) {
    return reinterpret_cast<platform::LParam>(p);
}

// Service 127 with the record; the service may answer in its value word.
void character_input(InputRequest& request) {
    platform::args::CharacterInput a{core::process.main_window, request.request, request.value};
    platform::call_service(a);
    request.value = a.value;
}

// For requests whose answer is not needed: the value the service writes back is dropped with the
// local record.
void character_input(std::uint16_t request, std::uint16_t value) {
    InputRequest r{request, value};
    character_input(r);
}

const char* default_extension(std::uint16_t kind) {
    switch (kind) {
    case core::archiver::kLha:
        return "LZH";
    case core::archiver::kPkzip:
        return "ZIP";
    case core::archiver::kUuex:
        return "UEX";
    default:
        return "";
    }
}

void on_command(platform::WindowHandle dialog, std::uint16_t command, platform::LParam lparam) {
    switch (command) {
    case id::kOk:
        switch (accept_names(dialog)) {
        case names_answer::kRefusedTitle:
            focus_name_field(dialog, id::kTitle);
            break;
        case names_answer::kRefusedBaseName:
            focus_name_field(dialog, id::kBaseName);
            break;
        default:
            post_dialog_close(dialog, 1);
            break;
        }
        break;
    case id::kBack:
        job_state.back_to_destination = 1;
        post_dialog_close(dialog, 1);
        break;
    case id::kCancel:
        cancel_job(dialog);
        break;
    case id::kTitle:
    case id::kBaseName:
        set_field_input_mode(dialog, command, lparam);
        break;
    default:
        break;
    }
}

} // namespace

void reset_file_name_dialog() {
    storage::release_far_block(&state().title_field_buffer);
    storage::release_far_block(&state().file_field_buffer);
    core::start_afresh(state());
}

std::int16_t open_file_name_dialog(platform::WindowHandle owner) {
    return platform::svc::modal_dialog(core::process.app_instance, platform::sjis(u8"ﾌｧｲﾙ名指定"),
                                       owner, file_name_dialog_procedure, 0);
}

std::int16_t file_name_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                        std::uint16_t wparam, platform::LParam lparam) {
    switch (message) {
    case msg::kDialogInit:
        job_state.open_dialog = kind::kFileName;
        state().title_field_buffer = nullptr;
        state().file_field_buffer = nullptr;
        // The flag must be 0 before the next call, because switch_character_input does nothing
        // when it believes the input is already on.
        state().character_input_on = 0;
        // Comes before fill_name_fields, which moves the focus to the title. That can change the
        // input mode, and the mode to be saved is the one from before the dialog.
        switch_character_input(dialog, 1);
        set_control_font(dialog, id::kCancel, kButtonFont);
        set_control_font(dialog, id::kExtension, kListFont);
        set_control_font(dialog, id::kOk, kButtonFont);
        set_control_font(dialog, id::kBack, kButtonFont);
        // If only one buffer could be allocated, it stays in the state and is released when the
        // posted close message is handled.
        if (fill_name_fields(dialog) != 1) {
            post_dialog_close(dialog, 0);
        }
        return 1;
    case msg::kCommand:
        on_command(dialog, wparam, lparam);
        return 0;
    case msg::kKeyDown:
        press_on_escape(dialog, wparam, id::kCancel);
        return 0;
    case kFocusMoveMessage:
        return move_file_name_focus(dialog, wparam, static_cast<std::uint16_t>(lparam & 0xFFFF));
    case msg::kPaint:
        paint_dialog_frame(dialog, job_state.open_dialog);
        return 0;
    // The input mode is restored first. The buffers go last, after end_dialog, because the edit
    // fields were given them to hold their text.
    case msg::kClose:
        switch_character_input(dialog, 0);
        platform::svc::end_dialog(dialog, static_cast<std::int16_t>(wparam));
        storage::release_far_block(&state().title_field_buffer);
        storage::release_far_block(&state().file_field_buffer);
        return 1;
    default:
        return 0;
    }
}

// Prepares the buffers, the extension and the base name, then hands them to the controls. With a
// missing buffer it returns 0 before touching the job or any control.
std::uint16_t fill_name_fields(platform::WindowHandle dialog) {
    state().title_field_buffer = static_cast<char*>(storage::allocate_far_block(kTitleFieldBytes));
    state().file_field_buffer = static_cast<char*>(storage::allocate_far_block(kFileFieldBytes));
    if (state().title_field_buffer == nullptr || state().file_field_buffer == nullptr) {
        return 0;
    }
    core::clear_bytes(state().title_field_buffer, kTitleFieldBytes);
    core::clear_bytes(state().file_field_buffer, kFileFieldBytes);

    char* ext = config::tool_table.archive_ext;
    // An empty extension is filled in within the tool table itself, so the default remains there
    // after the dialog. For kLha the table then holds "LZH" and the control shows ".LZH".
    if (ext[0] == '\0') {
        // The size is taken from the table's member, since sizeof on the pointer `ext` would give
        // the size of a pointer.
        core::copy_text(ext, sizeof config::tool_table.archive_ext,
                        default_extension(job_state.archiver_kind));
    }
    char extension_text[10] = {};
    extension_text[0] = '.';
    core::append_text(extension_text, sizeof extension_text, ext);

    // While the dialog is open the job's file name holds its base name only.
    char* file_name = job_state.job.file_name;
    // Forces an end within the array, so the search below can't run past it.
    file_name[sizeof job_state.job.file_name - 1] = '\0';
    // Cuts the job's own file name at its first dot: "REPORT.LZH" becomes "REPORT". A byte that
    // is_trail_byte reports as the second half of a two-byte character does not count as a dot.
    for (std::uint16_t i = 0; file_name[i] != '\0'; ++i) {
        if (file_name[i] == '.' && core::is_trail_byte(file_name, i) == 0) {
            file_name[i] = '\0';
            break;
        }
    }

    // Each field gets its buffer and limit before its text, so that the text is set with both in
    // place.
    platform::svc::send_to_item(dialog, id::kTitle, msg::kEditSetBuffer, kTitleFieldBytes,
                                far_address(state().title_field_buffer));
    platform::svc::send_to_item(dialog, id::kBaseName, msg::kEditSetBuffer, kFileFieldBytes,
                                far_address(state().file_field_buffer));
    // One byte of each buffer is kept for the terminator, which leaves 30 bytes for the title and
    // 8 for the base name.
    platform::svc::send_to_item(dialog, id::kTitle, msg::kEditSetLimit, kTitleFieldBytes - 1, 0);
    platform::svc::send_to_item(dialog, id::kBaseName, msg::kEditSetLimit, kFileFieldBytes - 1, 0);
    set_control_text(dialog, id::kTitle, job_state.job.title);
    set_control_text(dialog, id::kBaseName, file_name);
    platform::svc::send_to_item(dialog, id::kTitle, msg::kEditSetSelection, 0, kWholeText);
    set_control_text(dialog, id::kExtension, extension_text);
    focus_control(dialog, id::kTitle);
    return 1;
}

// Selects the field's whole text before giving it the focus, so that typing replaces the refused
// entry.
void focus_name_field(platform::WindowHandle dialog, std::uint16_t field) {
    platform::svc::send_to_item(dialog, field, msg::kEditSetSelection, 0, kWholeText);
    focus_control(dialog, field);
}

void set_field_input_mode(platform::WindowHandle dialog, std::uint16_t field,
                          platform::LParam lparam) {
    // The event code is the high word of lParam. Only a gained focus, 0x100 there, goes further;
    // the other events of the field leave the selection and the mode alone.
    if (((lparam >> 16) & 0xFFFF) != kGotFocus) {
        return;
    }
    platform::svc::send_to_item(dialog, field, msg::kEditSetSelection, 0, kWholeText);
    // Request 0x10 sets the input mode, the same request that puts the saved mode back on closing.
    character_input(0x10, field == id::kTitle ? kTitleInputMode : kNameInputMode);
}

// Switches the input on and saves the current mode, or puts the mode back and switches off in the
// reverse order. The flag makes a repeated call do nothing; a second "on" would otherwise
// overwrite the saved mode with one set by the fields. Values of `on` other than 0 and 1 have no
// effect.
void switch_character_input(platform::WindowHandle, std::uint16_t on) {
    if (on == 1 && state().character_input_on == 0) {
        state().character_input_on = 1;
        character_input(0x60, 1);
        character_input(4, 1);
        // Request 0x11 fetches the mode, and the answer lands in the value of saved_input_mode. On
        // the way out only the request is changed to 0x10, so that same value is sent back.
        state().saved_input_mode.request = 0x11;
        character_input(state().saved_input_mode);
    } else if (on == 0 && state().character_input_on == 1) {
        state().character_input_on = 0;
        state().saved_input_mode.request = 0x10;
        character_input(state().saved_input_mode);
        character_input(4, 0);
        character_input(0x60, 0);
    }
}

// Asks the service with request 0x61 and reads the answer from the record. Only the value 1 counts
// as busy.
std::uint16_t is_input_busy() {
    InputRequest r{0x61, 0};
    character_input(r);
    return r.value == 1 ? 1 : 0;
}

// Finds the focused control's row and takes the target for the direction from it. From OK, code 3
// reads to[2] and goes to Back, then Cancel, then OK again; code 1 goes round the other way.
std::int16_t move_file_name_focus(platform::WindowHandle dialog, std::uint16_t focused,
                                  std::uint16_t direction) {
    // One row per control: the target for codes 1 to 4 (0 no move), and
    // whether a move out of it waits for the character input to be free.
    struct Move {
        std::uint16_t from;
        std::uint16_t to[4];
        bool if_free;
    };
    static constexpr Move kMoves[] = {
        {id::kTitle, {0, id::kOk, 0, id::kBaseName}, true},
        {id::kBaseName, {0, id::kTitle, 0, id::kOk}, true},
        {id::kOk, {id::kCancel, id::kBaseName, id::kBack, id::kTitle}, false},
        {id::kBack, {id::kOk, id::kBaseName, id::kCancel, id::kTitle}, false},
        {id::kCancel, {id::kBack, id::kBaseName, id::kOk, id::kTitle}, false},
    };
    // Checked before the table is used, as the code less one is the index into a row of four.
    if (direction < 1 || direction > 4) {
        return 0;
    }
    for (const Move& m : kMoves) {
        if (m.from != focused) {
            continue;
        }
        const std::uint16_t target = m.to[direction - 1];
        // The service is asked only when there is a target and the row demands it, so moves
        // between the buttons go ahead even during input. A refused move returns 0 and leaves the
        // focus where it is.
        if (target == 0 || (m.if_free && is_input_busy() != 0)) {
            return 0;
        }
        focus_control(dialog, target);
        return 1;
    }
    return 0;
}

} // namespace dialogs
