#include "storage/file_guard.h"

#include "storage/critical_error.h"

namespace storage {

namespace {
constexpr std::uint8_t kDriveA = 1;
constexpr std::uint16_t kCardAccessRequest = 0x086C; // category 08h, minor code 6Ch
} // namespace

void close_file_guarded(platform::FileHandle file) {
    clear_file_error();
    if (platform::dos().close(file) == platform::dos_error::kNone) {
        return;
    }
    if (last_file_error() == error_class::kCardPower) {
        // The terminal's DOS keeps a handle whose close failed, so the
        // second attempt acts on the same file, not on a released one.
        set_card_access_mode(1);
        platform::dos().close(file);
        reset_disks();
        set_card_access_mode(0);
    }
}

void set_card_access_mode(std::uint16_t on) {
    std::uint8_t params[2] = {0, static_cast<std::uint8_t>(on == 1 ? 1 : 0)};
    platform::dos().generic_block_request(kDriveA, kCardAccessRequest, params);
}

void reset_disks() {
    platform::dos().disk_reset();
}

} // namespace storage
