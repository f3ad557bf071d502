#include "storage/card_checks.h"

#include "core/messages.h"
#include "platform/device.h"
#include "platform/dos.h"
#include "storage/critical_error.h"
#include "storage/file_guard.h"

namespace storage {

using core::UserMessage;

namespace {

constexpr std::uint16_t kCardPowerRequest = 5;
constexpr std::uint16_t kProbeNames = 100; // numbers 00-98 are tried
// "A:\~ZVDMY" is followed by the two digits and the extension.
constexpr std::size_t kProbeNumberAt = 9;

// Any failure to read the attributes counts as absent. With an unreadable card the first name
// therefore looks free, and the creation that follows brings out the real error.
bool file_exists(const char* path) {
    std::uint8_t attributes = 0;
    return platform::dos().get_attributes(path, attributes) == platform::dos_error::kNone;
}

} // namespace

void set_main_window(platform::WindowHandle window) {
    storage_state().main_window = window;
}

platform::WindowHandle main_window() {
    return storage_state().main_window;
}

std::uint16_t check_card_power() {
    if (platform::svc::card_power(kCardPowerRequest) == 1) {
        return 1;
    }
    core::show_message(main_window(), UserMessage::kCardBatteryLow, platform::box::kStyleOk);
    return 0;
}

std::uint16_t check_card_writable(platform::WindowHandle owner, std::uint16_t flags) {
    if (check_card_power() != 1) {
        return static_cast<std::uint16_t>(error_class::kCardPower);
    }
    char name[128] = "A:\\~ZVDMY00.DMY";
    std::uint16_t i = 1;
    for (; i < kProbeNames; ++i) {
        if (!file_exists(name)) {
            break;
        }
        platform::svc::format_text(name + kProbeNumberAt, sizeof(name) - kProbeNumberAt,
                                   "%2.2u.dmy", {platform::svc::fmt_unsigned(i)});
    }
    if (i >= kProbeNames) {
        return kNoProbeName;
    }
    platform::FileHandle file = 0;
    for (;;) {
        clear_file_error();
        const std::uint16_t error =
            platform::dos().create(name, platform::attribute::kNormal,
                                   platform::open_mode::kWrite | platform::open_mode::kText, file);
        if (error == platform::dos_error::kNone) {
            break;
        }
        const std::int16_t result = classify_file_error(owner, flags);
        if (result != kRetryAsked) {
            return static_cast<std::uint16_t>(result);
        }
    }
    close_file_guarded(file);
    platform::dos().remove(name);
    return 0;
}

std::int16_t classify_file_error(platform::WindowHandle owner, std::uint16_t flags) {
    const std::int16_t error_class = last_file_error();
    std::int16_t result = error_class;
    switch (error_class) {
    case error_class::kOtherDevice:
    case error_class::kSectorNotFound:
        if ((flags & card_flag::kOtherError) != 0) {
            core::show_message(owner, UserMessage::kReadWriteFailed, platform::box::kStyleOk);
        } else {
            result = 0;
        }
        break;
    case error_class::kWriteProtected:
        if ((flags & card_flag::kWriteProtect) != 0) {
            if (core::show_message(owner, UserMessage::kCardWriteProtected,
                                   platform::box::kStyleRetryCancel) == platform::box::kRetry) {
                result = kRetryAsked;
            }
        } else {
            result = 0;
        }
        break;
    case error_class::kNotReady:
        if ((flags & card_flag::kNotReady) != 0) {
            if (core::show_message(main_window(), UserMessage::kCardNotReady,
                                   platform::box::kStyleRetryCancel) == platform::box::kRetry) {
                platform::svc::card_power(kCardPowerRequest);
                result = kRetryAsked;
            }
        } else {
            result = 0;
        }
        break;
    case error_class::kCardPower:
        if (flags == 0 || flags == card_flag::kAll) {
            core::show_message(main_window(), UserMessage::kCardBatteryLow,
                               platform::box::kStyleOk);
        }
        break;
    default:
        result = 0;
        break;
    }
    clear_file_error();
    return result;
}

} // namespace storage
