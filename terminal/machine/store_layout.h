#pragma once
// The folders and files of a fresh terminal store on the host: the four
// drives, terminal.conf, the program marker files (the tool, the archivers,
// the command interpreter, the e-mail application) and the system files the
// tool reads at start. Documents are registered by the caller afterwards.

#include "settings/settings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// The tool's own program file; its path is the first argument it gets.
inline constexpr std::string_view kToolProgramPath = "D:\\DATA\\ZORVELT\\ZORVELT.EXE";

// A folder a store may be made in: one that does not exist or is empty.
bool is_fresh_store_folder(const std::filesystem::path& root);

// Makes the layout under `root`, which must be fresh; `help_text` becomes
// the tool's help file ZORVELT.UHP (none when empty). Returns an empty
// string on success, else what went wrong.
// What the layout holds besides terminal.conf, by path below the store
// ("D/SYS/ENVIRON.SYS", the drive's letter first): its folders and files.
struct StoreFile {
    std::string path;
    std::string bytes;
};
std::vector<std::string> store_folders();
std::vector<StoreFile> store_files(std::string_view help_text = {});

std::string create_store_layout(const std::filesystem::path& root, const Settings& settings,
                                std::string_view help_text = {});

// The settings area and city tables the title bar's clock reads: a home
// city with no time difference, chosen, summer time off.
std::string settings_area_bytes();
std::string city_table_bytes();
std::string user_city_table_bytes();

} // namespace terminal
