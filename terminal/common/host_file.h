#pragma once
// Reads one of the terminal's own files from the host (terminal.conf, an
// answers file) as the DOS layer opens files: a regular file only, never
// through a link and never waiting on a pipe or a device, and no bigger
// than a limit.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace terminal {

// The file's bytes, or nothing with `error` saying why ("... is not a
// regular file").
std::optional<std::string> read_host_file(const std::filesystem::path& file, std::size_t limit,
                                          std::string& error);

} // namespace terminal
