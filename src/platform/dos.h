#pragma once
// The DOS services the tool and the terminal's programs use: files, find
// first/next, drives and directories, free space, IOCTL, memory blocks,
// interrupt vectors, environment and exec. Paths are Shift-JIS DOS paths
// ("D:\DATA\MAIL\X.TXT"); every call answers a DOS error code, 0 = success.

#include "platform/registers.h"

#include <cstdint>

namespace platform {

using FileHandle = std::uint16_t;

// Standard handles every program starts with.
inline constexpr FileHandle kStdIn = 0;
inline constexpr FileHandle kStdOut = 1;
inline constexpr FileHandle kStdErr = 2;

// DOS error codes (INT 21h, AX after a call with carry set).
namespace dos_error {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidBlock = 9;
inline constexpr std::uint16_t kBadFormat = 11; // exec of a file that is no program
inline constexpr std::uint16_t kInvalidAccess = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kWriteProtected = 19;
inline constexpr std::uint16_t kNotReady = 21;
inline constexpr std::uint16_t kWriteFault = 29;
inline constexpr std::uint16_t kReadFault = 30;
inline constexpr std::uint16_t kGeneralFailure = 31;
inline constexpr std::uint16_t kFileExists = 80;
inline constexpr std::uint16_t kFailOnCriticalError = 83;
} // namespace dos_error

// Open modes (low bits as INT 21h 3Dh) and the run time's text mode, which
// writes "\n" as CR LF and reads CR LF as "\n".
namespace open_mode {
inline constexpr std::uint16_t kRead = 0;
inline constexpr std::uint16_t kWrite = 1;
inline constexpr std::uint16_t kReadWrite = 2;
inline constexpr std::uint16_t kText = 0x0100;
} // namespace open_mode

namespace attribute {
inline constexpr std::uint8_t kNormal = 0x00;
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
} // namespace attribute

namespace seek_origin {
inline constexpr std::uint8_t kStart = 0;
inline constexpr std::uint8_t kCurrent = 1;
inline constexpr std::uint8_t kEnd = 2;
} // namespace seek_origin

// Find first/next record (the DTA). The reserved bytes carry the search
// state between calls, as DOS keeps it in the caller's DTA.
struct FindData {
    std::uint8_t reserved[21]{};
    std::uint8_t attributes = 0;
    std::uint16_t time = 0; // DOS packed time
    std::uint16_t date = 0; // DOS packed date
    std::uint32_t size = 0;
    char name[13]{}; // Shift-JIS 8.3 name, NUL-terminated
};

// INT 21h 36h.
struct DiskFree {
    std::uint16_t available_clusters = 0;
    std::uint16_t total_clusters = 0;
    std::uint16_t sectors_per_cluster = 0;
    std::uint16_t bytes_per_sector = 0;
};

// What the run time's stat gives for a path.
struct FileStatus {
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

class Dos {
public:
    virtual ~Dos() = default;

    // Files. Handles 0-2 are the console unless redirected.
    virtual std::uint16_t open(const char* path, std::uint16_t mode, FileHandle& handle) = 0;
    // Creates or truncates; `mode` may carry open_mode::kText.
    virtual std::uint16_t create(const char* path, std::uint8_t attributes, std::uint16_t mode,
                                 FileHandle& handle) = 0;
    virtual std::uint16_t read(FileHandle handle, void* buffer, std::uint16_t count,
                               std::uint16_t& done) = 0;
    virtual std::uint16_t write(FileHandle handle, const void* buffer, std::uint16_t count,
                                std::uint16_t& done) = 0;
    virtual std::uint16_t seek(FileHandle handle, std::int32_t offset, std::uint8_t origin,
                               std::uint32_t& position) = 0;
    // A close that fails leaves the handle open, so it can be closed again.
    virtual std::uint16_t close(FileHandle handle) = 0;
    // Cuts or extends (with zeros) the file to `length` bytes.
    virtual std::uint16_t set_length(FileHandle handle, std::uint32_t length) = 0;
    virtual std::uint16_t get_file_time(FileHandle handle, std::uint16_t& time,
                                        std::uint16_t& date) = 0;
    virtual std::uint16_t set_file_time(FileHandle handle, std::uint16_t time,
                                        std::uint16_t date) = 0;
    virtual std::uint16_t duplicate_handle(FileHandle handle, FileHandle& copy) = 0; // 45h
    virtual std::uint16_t force_duplicate(FileHandle handle, FileHandle target) = 0; // 46h

    // Names.
    virtual std::uint16_t remove(const char* path) = 0;
    virtual std::uint16_t rename(const char* from, const char* to) = 0;
    virtual std::uint16_t get_attributes(const char* path, std::uint8_t& attributes) = 0;
    virtual std::uint16_t set_attributes(const char* path, std::uint8_t attributes) = 0;
    virtual std::uint16_t status(const char* path, FileStatus& status) = 0;
    virtual std::uint16_t find_first(const char* pattern, std::uint8_t attributes,
                                     FindData& data) = 0;
    virtual std::uint16_t find_next(FindData& data) = 0;
    virtual std::uint16_t make_directory(const char* path) = 0;
    virtual std::uint16_t remove_directory(const char* path) = 0;

    // Drives and directories. Drive numbers: 0 = A for the current drive,
    // 1 = A, 4 = D for queries that take "0 = default".
    virtual std::uint8_t current_drive() = 0;                        // 0 = A
    virtual std::uint16_t set_current_drive(std::uint8_t drive) = 0; // 0 = A
    virtual std::uint16_t change_directory(const char* path) = 0;
    // Current directory of a drive (0 = default, 1 = A) without drive and
    // leading backslash, into 64 bytes.
    virtual std::uint16_t current_directory(std::uint8_t drive, char* buffer) = 0;
    virtual std::uint16_t free_space(std::uint8_t drive, DiskFree& free) = 0; // 1 = A
    virtual void disk_reset() = 0;                                            // 0Dh
    // Generic IOCTL for a block device (440Dh): drive 1 = A, CX = category
    // and minor code, `params` the request's parameter block.
    virtual std::uint16_t generic_block_request(std::uint8_t drive, std::uint16_t cx,
                                                void* params) = 0;

    // Memory blocks, counted in 16-byte paragraphs.
    virtual std::uint16_t allocate(std::uint16_t paragraphs, void*& block) = 0;
    virtual std::uint16_t free(void* block) = 0;
    virtual std::uint16_t resize(void* block, std::uint16_t paragraphs) = 0;

    // Interrupt vectors.
    virtual InterruptHandler get_vector(std::uint8_t number) = 0;
    virtual void set_vector(std::uint8_t number, InterruptHandler handler) = 0;
    // Raises an interrupt through the table, as INT n would.
    virtual void raise_interrupt(std::uint8_t number, Registers& regs) = 0;

    // Environment and programs.
    virtual const char* environment(const char* name) = 0; // null when unset
    // Loads and runs a program (4Bh) and waits for it; `exit_code` as 4Dh.
    virtual std::uint16_t exec(const char* program, const char* command_tail,
                               std::uint16_t& exit_code) = 0;
};

// The DOS the tool's calls go to. Without one installed, every call fails.
void install_dos(Dos* dos);
Dos& dos();

} // namespace platform
