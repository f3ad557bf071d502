#pragma once
// The DOS names the launcher hands to the tool: 8.3 file and folder names,
// store folders ("D:\DATA\MAIL") and file paths. Each check takes UTF-8 from
// the command line and gives the Shift-JIS bytes, or says why it refuses.

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct DosName {
    std::optional<std::string> sjis; // empty when refused
    std::string error;               // why, for the user
    std::string fault;               // of a name refused by check_dos_name: the reason alone
};

// An 8.3 name: 1-8 bytes, optionally "." and 1-3 bytes, no character DOS
// refuses or that would change a command line, no device name.
DosName check_dos_name(std::string_view utf8);
// A store folder: "A:\DATA\" or "D:\DATA\" followed by a valid name.
DosName check_store_folder(std::string_view utf8);
// A full DOS file path "X:\NAME\...\NAME" shorter than 128 bytes, X one of
// the terminal's drives A, D, I and J.
DosName check_dos_path(std::string_view utf8);

// Shift-JIS (code page 932) to UTF-8; bytes that do not decode become U+FFFD.
std::string sjis_to_utf8(std::string_view sjis);
std::string utf8_to_sjis(std::string_view utf8);

} // namespace app
