#pragma once
// The e-mail application's tool-menu file D:\SYS\FIL_TOOL.SYS: a u16 count
// (at most 5 written) and that many 127-byte entries. An entry is known by
// its module path (case-blind) and its kind. A change is written whole to a
// work file that then takes the file's place, so a failure leaves the file
// as it was.

#include "docstore/records.h"

#include <cstdint>

namespace docstore {

inline constexpr std::uint16_t kMaxToolEntries = 5;

// Adds the entry, or replaces the one of the same module path and kind;
// creates the file with the first entry.
std::uint16_t add_tool_entry(const ToolMenuEntry* entry);
// Adds or replaces the n entries together: 0 all of them, else nothing
// changed (22 when they do not all fit among the other tools' entries).
std::uint16_t add_tool_entries(const ToolMenuEntry* entries, std::uint16_t n);
// 0 when an entry of this module path and kind is registered, else 3.
std::uint16_t find_tool_entry(const char* module_path, std::uint16_t kind);
// Removes that entry; the later entries move up by one.
std::uint16_t remove_tool_entry(const char* module_path, std::uint16_t kind);
// Removes every entry of this module path whose kind is one of the n kinds,
// in one change; `removed` (may be null) receives how many. 0: there are
// none left (3 when there were none to begin with); else nothing changed.
std::uint16_t remove_tool_entries(const char* module_path, const std::uint16_t* kinds,
                                  std::uint16_t n, std::uint16_t* removed);

} // namespace docstore
