#pragma once
// Thin adaptors from the archivers to the terminal's DOS: a file handle that
// closes itself, whole-file reads, writes that report short writes (a full
// disk) as failures, and the Shift-JIS aware path pieces the programs need.

#include "platform/dos.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::archivers {

class DosFile {
public:
    explicit DosFile(platform::Dos& dos) : m_dos(dos) {}
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;
    ~DosFile() { close(); }

    std::uint16_t open(const std::string& path, std::uint16_t mode);
    std::uint16_t create(const std::string& path);
    // Closes now; the result of DOS's close (0 when nothing was open).
    std::uint16_t close();

    // Reads up to `count` bytes; `done` < count only at the end of the file.
    std::uint16_t read(void* buffer, std::size_t count, std::size_t& done);
    // Writes everything or fails (a short write is a full disk).
    std::uint16_t write(std::span<const std::uint8_t> bytes);
    std::uint16_t size(std::uint32_t& bytes);
    std::uint16_t rewind();
    // Moves to `offset` from the start; where the file pointer is.
    std::uint16_t seek(std::uint32_t offset);
    std::uint16_t tell(std::uint32_t& offset);
    // Cuts the file to `length` bytes and moves to its end.
    std::uint16_t truncate(std::uint32_t length);

    bool is_open() const { return m_open; }
    platform::FileHandle handle() const { return m_handle; }
    platform::Dos& dos() { return m_dos; }

private:
    platform::Dos& m_dos;
    platform::FileHandle m_handle = 0;
    bool m_open = false;
};

// Copies `count` bytes from `offset` in `from` to `to` through a small
// buffer; kReadFault for any failure on the side of `from` (also when it
// ends before them), else the error of writing.
std::uint16_t copy_range(DosFile& from, std::uint32_t offset, std::uint32_t count, DosFile& to);

// Reads a whole file; 0 on success, else the DOS error.
std::uint16_t read_whole_file(platform::Dos& dos, const std::string& path,
                              std::vector<std::uint8_t>& out);

// Path pieces, Shift-JIS aware (a trail byte 0x5C is no separator).
std::size_t last_separator(std::string_view path); // npos when none
std::string_view last_element(std::string_view path);
std::string folder_of(std::string_view path); // "" when the path has no folder
std::string join_path(std::string_view folder, std::string_view name);

// A work name beside `final_path` that no file has yet, for writing before
// the final rename; empty when every one is taken.
std::string temporary_beside(platform::Dos& dos, std::string_view final_path);
// A file written before the final rename, removed unless kept (also when an
// exception leaves the scope). Declared before the DosFile that writes it,
// so that the file is closed first.
class TemporaryFile {
public:
    TemporaryFile(platform::Dos& dos, std::string path) : m_dos(dos), m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_kept) {
            m_dos.remove(m_path.c_str());
        }
    }
    const std::string& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    platform::Dos& m_dos;
    std::string m_path;
    bool m_kept = false;
};

// Work files of a run are named "^WZVnnnn.$$$": a name the document store
// keeps for itself, so no member, document or file of the user has it, and
// whatever such file a dead run left can go at the next start.
inline constexpr unsigned kWorkTemporaries = 10000;
std::string work_temporary_name(unsigned n);

// Replaces `to` with `from` (DOS's rename will not); on failure `to` is
// as it was.
std::uint16_t replace_file(platform::Dos& dos, const std::string& from, const std::string& to);
bool file_exists(platform::Dos& dos, const std::string& path);

// DOS packed time stamps (local time) and Unix times.
std::time_t dos_to_unix(std::uint16_t date, std::uint16_t time);
void unix_to_dos(std::time_t t, std::uint16_t& date, std::uint16_t& time);

} // namespace terminal::archivers
