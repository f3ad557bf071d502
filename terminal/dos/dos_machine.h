#pragma once
// The terminal's DOS: drives A (card), D (main unit), I and J on the store's
// folders (or on other hosts, such as memory), Shift-JIS 8.3 names, files,
// find first/next,
// free space from the configured capacities, memory blocks from a bounded
// arena, the interrupt vector table, the environment and exec of the
// built-in programs. Faults can be injected for tests.

#include "dos/host.h"
#include "platform/dos.h"
#include "programs/program.h"
#include "settings/events.h"
#include "settings/settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// The calls a fault can be attached to.
enum class DosCall : std::uint8_t { Open, Create, Read, Write, Seek, Close, SetLength, Any };

// A call that fails on purpose. Calls are counted from when the fault was
// injected; the `nth` matching call fails, and with `repeat` every one after
// it too. With `critical` >= 0 the failure first raises INT 24h with that
// code in DI (9 on drive A is the card's power failure).
struct DosFault {
    DosCall call = DosCall::Any;
    std::uint32_t nth = 1;
    bool repeat = false;
    std::uint16_t error = platform::dos_error::kGeneralFailure;
    int critical = -1;
    char drive = 0; // 0: any drive, else only calls on this drive ('A', 'D', ...)
};

// One generic block-device request (440Dh) as it was made.
struct BlockRequest {
    std::uint8_t drive = 0;
    std::uint16_t cx = 0;
    std::uint8_t params[2]{};
};

// What the observer hears for each path a call resolved (tests and traces).
struct PathCall {
    DosCall call = DosCall::Any; // Open, Create; Any for the other name calls
    std::string path;            // the DOS path as the caller gave it
};

// For a process that ends soon after its machines (the zorvelt command):
// the host change notification each machine keeps is closed by a child
// process, so that the end of the run does not wait for the kernel's
// teardown of it.
void close_folder_watches_in_child();

class DosMachine final : public platform::Dos {
public:
    // Drives A, D, I and J on the folders of the same letters in `store_root`,
    // except those `own` gives a host of their own (an image).
    DosMachine(std::filesystem::path store_root, const Settings& settings,
               const ProgramRegistry* programs, EventLog* events, dos::Drives own = {});
    // The drives on the hosts given (of A, D, I and J).
    DosMachine(dos::Drives drives, const Settings& settings, const ProgramRegistry* programs,
               EventLog* events);
    ~DosMachine() override;
    DosMachine(const DosMachine&) = delete;
    DosMachine& operator=(const DosMachine&) = delete;

    // The memory card.
    void set_card_state(CardState state);
    CardState card_state() const;
    // 1 while drive A's special access mode (440Dh, 08h/6Ch) is on.
    bool card_access_mode() const;

    // Faults for tests.
    void inject_fault(const DosFault& fault);
    // The card loses power on the nth matching call on drive A (INT 24h, 9).
    void card_power_failure(DosCall call, std::uint32_t nth = 1, bool repeat = false);
    void clear_faults();
    // A full drive: free space reports at most `leave_clusters`, and writes
    // stop where the clusters run out.
    void fill_drive(char letter, std::uint16_t leave_clusters = 0);
    void unfill_drive(char letter);
    // Every memory request fails while set.
    void exhaust_memory(bool on);
    // While set, every call that would change a drive (and exec) is refused
    // with "access denied", raising no critical error: a run that was given
    // up leaves the store as it was when it stopped.
    void refuse_writes(bool on);
    // Keeps hidden/system bits in the folder's side file even where the host
    // has user extended attributes (to exercise the fallback).
    void force_attribute_fallback(bool on);

    // Inspection.
    dos::Host* drive_host(char letter) const;
    const std::vector<BlockRequest>& block_requests() const;
    std::uint32_t disk_resets() const;
    void set_path_observer(std::function<void(const PathCall&)> observer);
    // The host path a DOS path names now, empty when it names nothing.
    std::filesystem::path host_path(std::string_view dos_path) const;
    std::uint32_t open_file_count() const;

    // platform::Dos
    std::uint16_t open(const char* path, std::uint16_t mode, platform::FileHandle& handle) override;
    std::uint16_t create(const char* path, std::uint8_t attributes, std::uint16_t mode,
                         platform::FileHandle& handle) override;
    std::uint16_t read(platform::FileHandle handle, void* buffer, std::uint16_t count,
                       std::uint16_t& done) override;
    std::uint16_t write(platform::FileHandle handle, const void* buffer, std::uint16_t count,
                        std::uint16_t& done) override;
    std::uint16_t seek(platform::FileHandle handle, std::int32_t offset, std::uint8_t origin,
                       std::uint32_t& position) override;
    std::uint16_t close(platform::FileHandle handle) override;
    std::uint16_t set_length(platform::FileHandle handle, std::uint32_t length) override;
    std::uint16_t get_file_time(platform::FileHandle handle, std::uint16_t& time,
                                std::uint16_t& date) override;
    std::uint16_t set_file_time(platform::FileHandle handle, std::uint16_t time,
                                std::uint16_t date) override;
    std::uint16_t duplicate_handle(platform::FileHandle handle,
                                   platform::FileHandle& copy) override;
    std::uint16_t force_duplicate(platform::FileHandle handle,
                                  platform::FileHandle target) override;

    std::uint16_t remove(const char* path) override;
    std::uint16_t rename(const char* from, const char* to) override;
    std::uint16_t get_attributes(const char* path, std::uint8_t& attributes) override;
    std::uint16_t set_attributes(const char* path, std::uint8_t attributes) override;
    std::uint16_t status(const char* path, platform::FileStatus& status) override;
    std::uint16_t find_first(const char* pattern, std::uint8_t attributes,
                             platform::FindData& data) override;
    std::uint16_t find_next(platform::FindData& data) override;
    std::uint16_t make_directory(const char* path) override;
    std::uint16_t remove_directory(const char* path) override;

    std::uint8_t current_drive() override;
    std::uint16_t set_current_drive(std::uint8_t drive) override;
    std::uint16_t change_directory(const char* path) override;
    std::uint16_t current_directory(std::uint8_t drive, char* buffer) override;
    std::uint16_t free_space(std::uint8_t drive, platform::DiskFree& free) override;
    void disk_reset() override;
    std::uint16_t generic_block_request(std::uint8_t drive, std::uint16_t cx,
                                        void* params) override;

    std::uint16_t allocate(std::uint16_t paragraphs, void*& block) override;
    std::uint16_t free(void* block) override;
    std::uint16_t resize(void* block, std::uint16_t paragraphs) override;

    platform::InterruptHandler get_vector(std::uint8_t number) override;
    void set_vector(std::uint8_t number, platform::InterruptHandler handler) override;
    void raise_interrupt(std::uint8_t number, platform::Registers& regs) override;

    const char* environment(const char* name) override;
    std::uint16_t exec(const char* program, const char* command_tail,
                       std::uint16_t& exit_code) override;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace terminal
