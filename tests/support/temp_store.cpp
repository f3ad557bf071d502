/*
 * Builds throwaway folder trees for tests and moves whole files in and out of them as raw bytes. A
 * test takes a root from fresh_folder, turns DOS paths into paths below it with host_path, and
 * hands those to write_file and read_file.
 */
#include "test_support/temp_store.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

fs::path fresh_folder(std::string_view prefix, std::initializer_list<const char*> folders) {
    static std::atomic<unsigned> serial{0};
    const fs::path root =
        fs::temp_directory_path() /
        (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    // A process that had the same id earlier may have left a folder of this name.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const char* folder : folders) {
        fs::create_directories(root / folder);
    }
    return root;
}

fs::path host_path(const fs::path& root, std::string_view dos_path) {
    // The drive letter becomes a folder and "D:\" is skipped, so "D:\SYS\A.DAT" gives
    // root/D/SYS/A.DAT. An empty path throws at at(0), one shorter than three characters at
    // substr(3).
    fs::path p = root / std::string(1, dos_path.at(0));
    std::string part;
    for (char c : dos_path.substr(3)) {
        if (c == '\\') {
            p /= part;
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return part.empty() ? p : p / part;
}

void write_file(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace test_support
