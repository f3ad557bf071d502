#include "dos/dos_machine.h"

#include "dos/private/state.h"

namespace terminal {

using platform::FileHandle;
namespace err = platform::dos_error;

DosMachine::DosMachine(std::filesystem::path store_root, const Settings& settings,
                       const ProgramRegistry* programs, EventLog* events)
    : m_state(std::make_unique<State>()) {
    m_state->store_root = std::move(store_root);
    m_state->settings = settings;
    m_state->programs = programs;
    m_state->events = events;
    m_state->card = settings.card;
}

DosMachine::~DosMachine() = default;

void DosMachine::set_card_state(CardState state) {
    m_state->card = state;
}
CardState DosMachine::card_state() const {
    return m_state->card;
}
bool DosMachine::card_access_mode() const {
    return false;
}
void DosMachine::inject_fault(const DosFault&) {}
void DosMachine::card_power_failure(DosCall, std::uint32_t, bool) {}
void DosMachine::clear_faults() {}
void DosMachine::fill_drive(char, std::uint16_t) {}
void DosMachine::unfill_drive(char) {}
void DosMachine::exhaust_memory(bool) {}
void DosMachine::force_attribute_fallback(bool) {}
const std::vector<BlockRequest>& DosMachine::block_requests() const {
    static const std::vector<BlockRequest> none;
    return none;
}
std::uint32_t DosMachine::disk_resets() const {
    return 0;
}
void DosMachine::set_path_observer(std::function<void(const PathCall&)>) {}
std::filesystem::path DosMachine::host_path(std::string_view) const {
    return {};
}
std::uint32_t DosMachine::open_file_count() const {
    return 0;
}

std::uint16_t DosMachine::open(const char*, std::uint16_t, FileHandle&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::create(const char*, std::uint8_t, std::uint16_t, FileHandle&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::read(FileHandle, void*, std::uint16_t, std::uint16_t& done) {
    done = 0;
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::write(FileHandle, const void*, std::uint16_t, std::uint16_t& done) {
    done = 0;
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::seek(FileHandle, std::int32_t, std::uint8_t, std::uint32_t&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::close(FileHandle) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::set_length(FileHandle, std::uint32_t) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::get_file_time(FileHandle, std::uint16_t&, std::uint16_t&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::set_file_time(FileHandle, std::uint16_t, std::uint16_t) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::duplicate_handle(FileHandle, FileHandle&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::force_duplicate(FileHandle, FileHandle) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::remove(const char*) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::rename(const char*, const char*) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::get_attributes(const char*, std::uint8_t&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::set_attributes(const char*, std::uint8_t) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::status(const char*, platform::FileStatus&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::find_first(const char*, std::uint8_t, platform::FindData&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::find_next(platform::FindData&) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::make_directory(const char*) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::remove_directory(const char*) {
    return err::kInvalidFunction;
}
std::uint8_t DosMachine::current_drive() {
    return 3;
}
std::uint16_t DosMachine::set_current_drive(std::uint8_t) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::change_directory(const char*) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::current_directory(std::uint8_t, char* buffer) {
    buffer[0] = '\0';
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::free_space(std::uint8_t, platform::DiskFree&) {
    return err::kInvalidFunction;
}
void DosMachine::disk_reset() {}
std::uint16_t DosMachine::generic_block_request(std::uint8_t, std::uint16_t, void*) {
    return err::kInvalidFunction;
}
std::uint16_t DosMachine::allocate(std::uint16_t, void*& block) {
    block = nullptr;
    return err::kInsufficientMemory;
}
std::uint16_t DosMachine::free(void*) {
    return err::kInvalidBlock;
}
std::uint16_t DosMachine::resize(void*, std::uint16_t) {
    return err::kInvalidBlock;
}
platform::InterruptHandler DosMachine::get_vector(std::uint8_t) {
    return nullptr;
}
void DosMachine::set_vector(std::uint8_t, platform::InterruptHandler) {}
void DosMachine::raise_interrupt(std::uint8_t, platform::Registers&) {}
const char* DosMachine::environment(const char*) {
    return nullptr;
}
std::uint16_t DosMachine::exec(const char*, const char*, std::uint16_t& exit_code) {
    exit_code = 0;
    return err::kFileNotFound;
}

} // namespace terminal
