#pragma once
// Whole files read and written through the terminal's DOS, as the e-mail
// application and a user at the terminal would.

#include "machine/machine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The bytes of the file at the Shift-JIS DOS path, at most `limit` of them
// from its start, or nothing when it cannot be opened.
std::optional<std::string> read_dos_file(platform::Dos& dos, const std::string& path,
                                         std::size_t limit = SIZE_MAX);

// Creates or replaces the file; empty on success, else why not, for the
// user. `what` names the file ("the linkage file"). A full drive is named
// with its free space and capacity; a file not written whole is removed.
std::string write_dos_file(terminal::Machine& machine, const std::string& path,
                           const std::string& bytes, const std::string& what);

} // namespace app
