#pragma once
// The e-mail application's tool-menu file D:\SYS\FIL_TOOL.SYS: a u16 count
// (at most 5) and that many 127-byte entries. An entry is known by its
// module path (case-blind) and its kind.

#include "docstore/records.h"

#include <cstdint>

namespace docstore {

inline constexpr std::uint16_t kMaxToolEntries = 5;

// Adds the entry, or replaces the one of the same module path and kind;
// creates the file with the first entry.
std::uint16_t add_tool_entry(const ToolMenuEntry* entry);
// 0 when an entry of this module path and kind is registered, else 3.
std::uint16_t find_tool_entry(const char* module_path, std::uint16_t kind);
// Removes that entry; the later entries move up by one.
std::uint16_t remove_tool_entry(const char* module_path, std::uint16_t kind);

} // namespace docstore
