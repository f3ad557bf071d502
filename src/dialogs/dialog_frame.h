#pragma once
// What the tool's dialogs have in common: the fonts given to their
// controls, the kind of the dialog on screen (kept in job_state.open_dialog),
// the private and system messages they answer, how each one ends (it posts
// itself the close message with its result), and the frame they all paint.

#include "platform/types.h"

#include <cstdint>

namespace dialogs {

// Font ids handed to controls with message 0x30.
inline constexpr std::uint16_t kButtonFont = 0x2000;
inline constexpr std::uint16_t kListFont = 0x3000;

// Values of job_state.open_dialog.
namespace kind {
inline constexpr std::uint16_t kDestination = 1;
inline constexpr std::uint16_t kFileName = 2;
inline constexpr std::uint16_t kCompletion = 3;
inline constexpr std::uint16_t kRegistration = 4;
} // namespace kind

// Posted by the destination dialog to itself once initialisation is over.
inline constexpr std::uint16_t kFolderListMessage = 0x52D;
// The system's focus-move request: wParam the focused control, low word of
// lParam the direction 1 to 4; answered 1 when the focus moved.
inline constexpr std::uint16_t kFocusMoveMessage = 0x580;

// Results of the open_*_dialog functions.
inline constexpr std::int16_t kDialogNotCreated = -1;

// Ends a dialog the shared way: posts it the close message 0x10 with
// `result` in wParam; its close handler ends the dialog with that value.
void post_dialog_close(platform::WindowHandle dialog, std::uint16_t result);

// The key message's Escape (1Bh in `key`) presses control `cancel`: the
// dialog is posted the command the button sends.
void press_on_escape(platform::WindowHandle dialog, std::uint16_t key, std::uint16_t cancel);

// The Cancel button of a job dialog: the job is cancelled and the dialog
// ends with 1.
void cancel_job(platform::WindowHandle dialog);

// Gives control `id` of the dialog the font `font` (message 0x30).
void set_control_font(platform::WindowHandle dialog, std::uint16_t id, std::uint16_t font);

// Sets the text of control `id` (message 0x0C, wParam 0).
void set_control_text(platform::WindowHandle dialog, std::uint16_t id, const char* text);

// Gives control `id` the input focus (services 47 and 31).
void focus_control(platform::WindowHandle dialog, std::uint16_t id);

// The paint handler of every dialog: a raised frame inside the client
// area, and for kinds 1 and 2 a separator line under the heading.
void paint_dialog_frame(platform::WindowHandle dialog, std::uint16_t kind);

} // namespace dialogs
