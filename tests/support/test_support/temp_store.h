#pragma once
// Temporary store folders for tests and the host files in them: each run
// and each test gets a folder of its own, DOS paths map to host paths the
// way the terminal lays out its drives (one folder per drive letter).

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace test_support {

// A fresh, empty folder under the system's temporary folder, named
// "<prefix>-<process id>-<serial>", with each of `folders` made below it.
std::filesystem::path fresh_folder(std::string_view prefix,
                                   std::initializer_list<const char*> folders = {});

// The host path of a DOS path such as "D:\SYS\USERCT.DAT" under `root`.
std::filesystem::path host_path(const std::filesystem::path& root, std::string_view dos_path);

// Writes `bytes` to the file, replacing it and making its folders.
void write_file(const std::filesystem::path& file, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

} // namespace test_support
