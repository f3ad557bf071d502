#include "storage/critical_error.h"

#include "core/fresh_start.h"
#include "platform/dos.h"

namespace storage {

namespace {

StorageState storage_values;

// The INT 24h error codes (DI) the classes tell apart.
constexpr std::uint16_t kWriteProtectCode = 0;
constexpr std::uint16_t kNotReadyCode = 2;
constexpr std::uint16_t kSectorNotFoundCode = 8;
constexpr std::uint16_t kCardPowerCode = 9; // on drive A, for a disk
// last_critical_error holds the code + 1, or this for a card power failure.
constexpr std::uint16_t kCardPowerRecorded = 0xFF;

} // namespace

StorageState& storage_state() {
    return storage_values;
}

void reset_storage_state() {
    core::start_afresh(storage_values);
}

void install_critical_error_hook() {
    storage_values.last_critical_error = 0;
    // Saving again while hooked would store the handler itself as the vector to restore.
    if (storage_values.int24_hooked == 0) {
        storage_values.int24_hooked = 1;
        storage_values.saved_int24 =
            platform::dos().get_vector(platform::interrupt::kCriticalError);
        platform::dos().set_vector(platform::interrupt::kCriticalError, critical_error_handler);
    }
}

void remove_critical_error_hook() {
    if (storage_values.int24_hooked == 1) {
        storage_values.int24_hooked = 0;
        platform::dos().set_vector(platform::interrupt::kCriticalError, storage_values.saved_int24);
    }
}

void critical_error_handler(platform::Registers& regs) {
    std::uint16_t value = static_cast<std::uint16_t>(regs.di + 1);
    // Code 9 on drive A for a disk is how the card reports losing power.
    if (regs.di == kCardPowerCode && regs.al() == 0 && (regs.ah() & 0x80) == 0) {
        value = kCardPowerRecorded;
    }
    storage_values.last_critical_error = value;
    regs.set_al(0); // ignore: DOS fails the call instead of prompting
}

std::int16_t last_file_error() {
    switch (storage_values.last_critical_error) {
    case 0:
        return error_class::kNone;
    case kWriteProtectCode + 1:
        return error_class::kWriteProtected;
    case kNotReadyCode + 1:
        return error_class::kNotReady;
    case kSectorNotFoundCode + 1:
        return error_class::kSectorNotFound;
    case kCardPowerRecorded:
        return error_class::kCardPower;
    default:
        return error_class::kOtherDevice;
    }
}

void clear_file_error() {
    storage_values.last_critical_error = 0;
}

} // namespace storage
