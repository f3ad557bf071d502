#pragma once
// The completion dialog: after a compress job has registered its archive,
// shows where it went, its title, file name and size. OK is its only way
// out.

#include "core/job_state.h"
#include "platform/types.h"

#include <cstdint>

namespace dialogs {

// Controls of the template "終了ﾒｯｾｰｼﾞ".
namespace completion_id {
inline constexpr std::uint16_t kDestination = 0x125D;
inline constexpr std::uint16_t kTitle = 0x125E;
inline constexpr std::uint16_t kFileName = 0x125F;
inline constexpr std::uint16_t kSize = 0x1260;
inline constexpr std::uint16_t kOk = 1;
} // namespace completion_id

// Opens the dialog over `owner` (service 44). -1: it could not be created;
// 1: closed with OK; 0: the archive's status could not be read.
std::int16_t open_completion_dialog(platform::WindowHandle owner);

std::int16_t completion_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                         std::uint16_t wparam, platform::LParam lparam);

// Reads the size of the target's archive into job.size: 1 read, 0 failed.
std::uint16_t read_archive_status(core::JobTarget* target);
void show_completion_texts(platform::WindowHandle dialog);
// `count` in decimal with a comma between groups of three digits, into
// `out` of `size` bytes (at least 30).
void format_byte_count(std::int32_t count, char* out, std::size_t size);

} // namespace dialogs
