#pragma once
// The host side of the drives: descriptors that close themselves, entries
// of a folder read without following links, DOS packed dates, and the
// hidden/system/archive bits kept in a user extended attribute (or, where
// the file system has none, in a side file that DOS never shows).

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace terminal::host {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// The side file holding the bits where extended attributes are missing.
inline constexpr const char* kSideFile = ".zvattr";

struct Entry {
    std::string name; // host name (UTF-8)
    struct stat st {};
};

// The regular files and folders of an open folder; links, devices, pipes
// and "." / ".." are left out.
std::vector<Entry> list(int dir_fd);

// Just the names of an open folder, unsorted and unchecked (a fast scan).
std::vector<std::string> list_names(int dir_fd);

// Opens a sub-folder without following a link.
Fd open_dir(int dir_fd, const std::string& name);

// fstatat without following a link.
bool stat_entry(int dir_fd, const std::string& name, struct stat& st);

// The hidden/system/archive bits (DOS attribute bits 0x02, 0x04, 0x20).
// `kept`, when given, says whether the answer came from the entry's own
// attribute (so a watch of the folder sees it change) rather than the side
// file.
std::uint8_t stored_bits(int dir_fd, const std::string& name, bool fallback, bool* kept = nullptr);
bool store_bits(int dir_fd, const std::string& name, std::uint8_t bits, bool fallback);
// The side file's record moves with a rename and goes with a delete.
void move_bits(int from_dir, const std::string& from, int to_dir, const std::string& to,
               bool fallback);
void drop_bits(int dir_fd, const std::string& name, bool fallback);

// DOS packed time and date of a host time (local), and back.
void dos_time(std::time_t t, std::uint16_t& time, std::uint16_t& date);
std::time_t host_time(std::uint16_t time, std::uint16_t date);

} // namespace terminal::host
