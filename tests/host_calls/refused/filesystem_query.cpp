// The host's folders.
#include <filesystem>

bool exists(const char* path) {
    return std::filesystem::exists(path);
}
