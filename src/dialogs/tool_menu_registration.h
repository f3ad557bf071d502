#pragma once
// The tool's own entries in the e-mail application's tool menu: a start
// without a linkage file registers the compress and the decompress entry,
// or, when they are there already, offers to remove both in the dialog
// "単体起動". Either both entries are registered or neither.

#include "docstore/records.h"
#include "platform/types.h"

#include <cstdint>

namespace dialogs {

namespace tool_entry {
inline constexpr std::uint16_t kCompress = 1;
inline constexpr std::uint16_t kDecompress = 2;
} // namespace tool_entry

// Controls of the registration dialog.
inline constexpr std::uint16_t kKeepButton = 1;
inline constexpr std::uint16_t kRemoveButton = 0x1645;

// Registers the entries or opens the dialog; every outcome is shown to the
// user. Always 1.
std::uint16_t standalone_start();

// 1: the compress entry of this program is registered; 0: it is not;
// -1: the tool-menu file could not be read.
std::int16_t query_tool_menu();

// 0: both entries added; else the store's code, and the tool-menu file is
// as it was.
std::uint16_t add_tool_menu_entries();

// 1: neither entry is in the menu any more; 0: the removal failed and the
// tool-menu file is as it was.
std::uint16_t remove_tool_menu_entries();

// Fills `entry` (zeroed first) for `kind` from the tool table and the
// program's path; a path of 64 bytes or more fills its field without NUL.
void make_tool_menu_entry(std::uint16_t kind, docstore::ToolMenuEntry& entry);

// -1: the dialog could not be created; 1: closed by either button.
std::int16_t open_registration_dialog(platform::WindowHandle owner);

std::int16_t registration_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                           std::uint16_t wparam, platform::LParam lparam);

} // namespace dialogs
