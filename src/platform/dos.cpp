#include "platform/dos.h"

namespace platform {

namespace {

// Stands in while no DOS is installed: every call fails as on a machine
// without the service, so nothing the tool does can reach the host.
class AbsentDos final : public Dos {
public:
    static constexpr std::uint16_t kFail = dos_error::kInvalidFunction;

    // The handle keeps the caller's value, often 0, which is standard input, so it must not be
    // used after a failure.
    std::uint16_t open(const char*, std::uint16_t, FileHandle&) override { return kFail; }
    std::uint16_t create(const char*, std::uint8_t, std::uint16_t, FileHandle&) override {
        return kFail;
    }
    std::uint16_t read(FileHandle, void*, std::uint16_t, std::uint16_t& done) override {
        // Zeroed so that a caller looking at the count sees no bytes moved.
        done = 0;
        return kFail;
    }
    std::uint16_t write(FileHandle, const void*, std::uint16_t, std::uint16_t& done) override {
        done = 0;
        return kFail;
    }
    std::uint16_t seek(FileHandle, std::int32_t, std::uint8_t, std::uint32_t&) override {
        return kFail;
    }
    std::uint16_t close(FileHandle) override { return kFail; }
    std::uint16_t set_length(FileHandle, std::uint32_t) override { return kFail; }
    std::uint16_t get_file_time(FileHandle, std::uint16_t&, std::uint16_t&) override {
        return kFail;
    }
    std::uint16_t set_file_time(FileHandle, std::uint16_t, std::uint16_t) override { return kFail; }
    std::uint16_t duplicate_handle(FileHandle, FileHandle&) override { return kFail; }
    std::uint16_t force_duplicate(FileHandle, FileHandle) override { return kFail; }
    std::uint16_t remove(const char*) override { return kFail; }
    std::uint16_t rename(const char*, const char*) override { return kFail; }
    std::uint16_t get_attributes(const char*, std::uint8_t&) override { return kFail; }
    std::uint16_t set_attributes(const char*, std::uint8_t) override { return kFail; }
    std::uint16_t status(const char*, FileStatus&) override { return kFail; }
    // Answers 1, not kNoMoreFiles (18), so a missing service differs from an empty directory.
    std::uint16_t find_first(const char*, std::uint8_t, FindData&) override { return kFail; }
    std::uint16_t find_next(FindData&) override { return kFail; }
    std::uint16_t make_directory(const char*) override { return kFail; }
    std::uint16_t remove_directory(const char*) override { return kFail; }
    // There is no error code to return, so a drive must be named: counting from 0 = A, 3 is D.
    std::uint8_t current_drive() override { return 3; }
    std::uint16_t set_current_drive(std::uint8_t) override { return kFail; }
    std::uint16_t change_directory(const char*) override { return kFail; }
    std::uint16_t current_directory(std::uint8_t, char* buffer) override {
        // An empty path is also how the root reads, so only the return code tells failure.
        buffer[0] = '\0';
        return kFail;
    }
    std::uint16_t free_space(std::uint8_t, DiskFree&) override { return kFail; }
    void disk_reset() override {}
    std::uint16_t generic_block_request(std::uint8_t, std::uint16_t, void*) override {
        return kFail;
    }
    std::uint16_t allocate(std::uint16_t, void*& block) override {
        block = nullptr;
        return dos_error::kInsufficientMemory;
    }
    std::uint16_t free(void*) override { return dos_error::kInvalidBlock; }
    std::uint16_t resize(void*, std::uint16_t) override { return dos_error::kInvalidBlock; }
    InterruptHandler get_vector(std::uint8_t) override { return nullptr; }
    void set_vector(std::uint8_t, InterruptHandler) override {}
    void raise_interrupt(std::uint8_t, Registers&) override {}
    const char* environment(const char*) override { return nullptr; }
    std::uint16_t exec(const char*, const char*, std::uint16_t& exit_code) override {
        // 0 looks like a successful run; check the returned error first.
        exit_code = 0;
        return dos_error::kFileNotFound;
    }
};

AbsentDos absent_dos;
Dos* installed_dos = &absent_dos;

} // namespace

void install_dos(Dos* dos) {
    installed_dos = dos != nullptr ? dos : &absent_dos;
}

Dos& dos() {
    return *installed_dos;
}

} // namespace platform
