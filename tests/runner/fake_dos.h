/*
 * Replaces the DOS layer with one that has working interrupt vectors and a child program supplied
 * by the test. Constructing the object makes it the installed DOS, and destroying it removes it. A
 * test sets the COMSPEC text, the exec results and the child callback, then reads back what exec
 * was given. The child runs inside exec and can print through raise_interrupt, which calls
 * whatever handler is in the vector table at that moment. File, directory and memory requests
 * return errors.
 */
#pragma once
// A DOS for the captured-run tests: an interrupt vector table, COMSPEC, and
// an exec that runs a scripted child; every other call fails.

#include "platform/dos.h"

#include <functional>
#include <optional>
#include <string>

namespace runner_test {

// The installed pointer is the address of this object, which is why copying is disabled. The
// destructor installs null rather than an earlier DOS, so two of these must not overlap in
// lifetime.
class FakeDos final : public platform::Dos {
public:
    FakeDos() { platform::install_dos(this); }
    ~FakeDos() override { platform::install_dos(nullptr); }
    FakeDos(const FakeDos&) = delete;
    FakeDos& operator=(const FakeDos&) = delete;

    // Reset it to nullopt to make the COMSPEC lookup return null.
    std::optional<std::string> comspec = std::string("I:\\COMMAND.COM");
    // Any value but 0 makes exec fail with it, and the child does not run.
    std::uint16_t exec_error = 0;
    std::uint16_t exec_code = 0;
    // Runs as the child: may print through raise_interrupt(0x10, ...).
    std::function<void()> child;
    int exec_calls = 0;
    std::string exec_program;
    std::string exec_tail;
    // Starts out all null, and raising a null vector does nothing.
    platform::InterruptHandler vectors[256]{};

    std::uint16_t open(const char*, std::uint16_t, platform::FileHandle&) override { return 1; }
    std::uint16_t create(const char*, std::uint8_t, std::uint16_t, platform::FileHandle&) override {
        return 1;
    }
    // The count is set to 0 along with the error, so a caller that looks at it finds no bytes
    // transferred. write does the same.
    std::uint16_t read(platform::FileHandle, void*, std::uint16_t, std::uint16_t& done) override {
        done = 0;
        return 1;
    }
    std::uint16_t write(platform::FileHandle, const void*, std::uint16_t,
                        std::uint16_t& done) override {
        done = 0;
        return 1;
    }
    std::uint16_t seek(platform::FileHandle, std::int32_t, std::uint8_t, std::uint32_t&) override {
        return 1;
    }
    std::uint16_t close(platform::FileHandle) override { return 1; }
    std::uint16_t set_length(platform::FileHandle, std::uint32_t) override { return 1; }
    std::uint16_t get_file_time(platform::FileHandle, std::uint16_t&, std::uint16_t&) override {
        return 1;
    }
    std::uint16_t set_file_time(platform::FileHandle, std::uint16_t, std::uint16_t) override {
        return 1;
    }
    std::uint16_t duplicate_handle(platform::FileHandle, platform::FileHandle&) override {
        return 1;
    }
    std::uint16_t force_duplicate(platform::FileHandle, platform::FileHandle) override { return 1; }
    std::uint16_t remove(const char*) override { return 1; }
    std::uint16_t rename(const char*, const char*) override { return 1; }
    std::uint16_t get_attributes(const char*, std::uint8_t&) override { return 1; }
    std::uint16_t set_attributes(const char*, std::uint8_t) override { return 1; }
    std::uint16_t status(const char*, platform::FileStatus&) override { return 1; }
    std::uint16_t find_first(const char*, std::uint8_t, platform::FindData&) override { return 1; }
    std::uint16_t find_next(platform::FindData&) override { return 1; }
    std::uint16_t make_directory(const char*) override { return 1; }
    std::uint16_t remove_directory(const char*) override { return 1; }
    std::uint8_t current_drive() override { return 3; }
    std::uint16_t set_current_drive(std::uint8_t) override { return 1; }
    std::uint16_t change_directory(const char*) override { return 1; }
    std::uint16_t current_directory(std::uint8_t, char* buffer) override {
        // Leaves an empty text behind despite the error, so the caller's buffer is not left unset.
        buffer[0] = '\0';
        return 1;
    }
    std::uint16_t free_space(std::uint8_t, platform::DiskFree&) override { return 1; }
    void disk_reset() override {}
    std::uint16_t generic_block_request(std::uint8_t, std::uint16_t, void*) override { return 1; }
    // 8 is the DOS error for insufficient memory; free and resize answer 9, an invalid memory
    // block.
    std::uint16_t allocate(std::uint16_t, void*& block) override {
        block = nullptr;
        return 8;
    }
    std::uint16_t free(void*) override { return 9; }
    std::uint16_t resize(void*, std::uint16_t) override { return 9; }

    platform::InterruptHandler get_vector(std::uint8_t number) override { return vectors[number]; }
    void set_vector(std::uint8_t number, platform::InterruptHandler handler) override {
        vectors[number] = handler;
    }
    // The handler gets the caller's own registers, so its changes are the answer. With no handler
    // they stay untouched.
    void raise_interrupt(std::uint8_t number, platform::Registers& regs) override {
        if (vectors[number] != nullptr) {
            vectors[number](regs);
        }
    }
    // The returned pointer belongs to comspec and is valid only until that string is changed or
    // reset.
    const char* environment(const char* name) override {
        return std::string(name) == "COMSPEC" && comspec ? comspec->c_str() : nullptr;
    }
    // The call is counted and its arguments kept before the error check, so failed attempts are
    // visible too.
    std::uint16_t exec(const char* program, const char* tail, std::uint16_t& code) override {
        ++exec_calls;
        exec_program = program;
        exec_tail = tail;
        code = 0;
        if (exec_error != 0) {
            return exec_error;
        }
        if (child) {
            child();
        }
        // Read after the child has returned, so the child may choose its own exit code by setting
        // exec_code.
        code = exec_code;
        return 0;
    }
};

} // namespace runner_test
