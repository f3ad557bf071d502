#pragma once
// The file-name dialog: the title under which the archive becomes a
// document and its DOS base name (the extension is the archiver's). On OK
// it checks both, refuses device names, forbidden characters and the
// files being compressed, asks before replacing another file, and stores
// the names in the job state. It also sends the user back or cancels.

#include "platform/types.h"

#include <cstdint>

namespace dialogs {

// Controls of the template "ﾌｧｲﾙ名指定".
namespace file_name_id {
inline constexpr std::uint16_t kTitle = 0xE76;
inline constexpr std::uint16_t kBaseName = 0xE77;
inline constexpr std::uint16_t kExtension = 0xE78;
inline constexpr std::uint16_t kOk = 1;
inline constexpr std::uint16_t kBack = 2;
inline constexpr std::uint16_t kCancel = 0xE75;
} // namespace file_name_id

inline constexpr std::uint16_t kTitleFieldBytes = 31;
inline constexpr std::uint16_t kFileFieldBytes = 9;

// The record of the character input service (127): request and value.
struct InputRequest {
    std::uint16_t request = 0;
    std::uint16_t value = 0;
};

struct FileNameDialogState {
    char* title_field_buffer = nullptr; // 31 bytes, the title field's text
    char* file_field_buffer = nullptr;  // 9 bytes, the base-name field's text
    std::uint16_t character_input_on = 0;
    InputRequest saved_input_mode{};
};

extern FileNameDialogState file_name_dialog;

void reset_file_name_dialog();

// Opens the dialog over `owner` (service 44). -1: it could not be created;
// 1: closed by OK (names stored), back (back_to_destination 1) or cancel
// (job_cancelled 1); 0: its buffers could not be allocated.
std::int16_t open_file_name_dialog(platform::WindowHandle owner);

std::int16_t file_name_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                        std::uint16_t wparam, platform::LParam lparam);

// 1 done; 0 out of memory.
std::uint16_t fill_name_fields(platform::WindowHandle dialog);
// Answers of accept_names: the field that gets the focus after a refusal.
namespace names_answer {
inline constexpr std::uint16_t kAccepted = 1;     // and stored in the job
inline constexpr std::uint16_t kRefusedTitle = 2; // also when the card cannot be used
inline constexpr std::uint16_t kRefusedBaseName = 3;
} // namespace names_answer
std::uint16_t accept_names(platform::WindowHandle dialog);
// 1 a valid base name (at most 8 bytes); 0 not.
std::uint16_t is_valid_file_name(const char* name);
void focus_name_field(platform::WindowHandle dialog, std::uint16_t id);
void set_field_input_mode(platform::WindowHandle dialog, std::uint16_t id, platform::LParam lparam);
void switch_character_input(platform::WindowHandle dialog, std::uint16_t on);
std::uint16_t is_input_busy();
std::int16_t move_file_name_focus(platform::WindowHandle dialog, std::uint16_t focused,
                                  std::uint16_t direction);

} // namespace dialogs
