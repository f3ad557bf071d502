// The checks every call on a drive passes first: the card's state on
// drive A, raised through INT 24h as DOS raises critical errors, and the
// faults a test injected.

#include "card/card.h"
#include "common/death_point.h"
#include "dos/private/state.h"

namespace terminal {

namespace {
constexpr int kRetryLimit = 8;
constexpr std::uint8_t kAnswerRetry = 1;
constexpr std::uint8_t kAnswerFail = 3;
} // namespace

bool DosMachine::State::card_missing() const {
    if (card == CardState::Absent) {
        return true;
    }
    const Drive& a = drives[kDriveA];
    return !a.host || !a.host->present();
}

std::uint16_t DosMachine::State::raise_critical(int drive, int code, bool writes) {
    const platform::InterruptHandler handler = vectors[platform::interrupt::kCriticalError];
    if (handler == nullptr) {
        return kAnswerFail;
    }
    platform::Registers regs;
    regs.di = static_cast<std::uint16_t>(code);
    // AH: bit 7 clear for a disk; fail, retry and ignore allowed; data area;
    // bit 0 for a write.
    const auto kind = static_cast<std::uint8_t>(0x38 | 0x06 | (writes ? 0x01 : 0x00));
    regs.set_ah(kind);
    regs.set_al(static_cast<std::uint8_t>(drive));
    handler(regs);
    return regs.al();
}

std::uint16_t DosMachine::State::guard(DosCall call, int drive, bool writes) {
    death_tick();
    if (writes && writes_refused) {
        return platform::dos_error::kAccessDenied;
    }
    if (const std::uint16_t e = check_card(drive, writes); e != platform::dos_error::kNone) {
        return e;
    }
    return check_faults(call, drive, writes);
}

std::uint16_t DosMachine::State::check_card(int drive, bool writes) {
    if (drive == kDriveA) {
        for (int attempt = 0;; ++attempt) {
            const int code = card_missing() ? 2 : card_critical_code(card, writes);
            if (code < 0) {
                break;
            }
            if (raise_critical(drive, code, writes) == kAnswerRetry && attempt < kRetryLimit) {
                continue;
            }
            // The extended error of a critical error is its code + 19.
            return static_cast<std::uint16_t>(19 + code);
        }
    }
    return platform::dos_error::kNone;
}

std::uint16_t DosMachine::State::check_faults(DosCall call, int drive, bool writes) {
    const FaultSlot* fired = nullptr;
    for (FaultSlot& slot : faults) {
        const DosFault& f = slot.fault;
        if (f.drive != 0 && (f.drive & ~0x20) - 'A' != drive) {
            continue;
        }
        if (f.call != DosCall::Any && f.call != call) {
            continue;
        }
        ++slot.seen;
        if (fired == nullptr && (slot.seen == f.nth || (f.repeat && slot.seen > f.nth))) {
            fired = &slot;
        }
    }
    if (fired == nullptr) {
        return platform::dos_error::kNone;
    }
    if (fired->fault.critical >= 0) {
        raise_critical(drive, fired->fault.critical, writes);
    }
    return fired->fault.error != 0 ? fired->fault.error : platform::dos_error::kGeneralFailure;
}

} // namespace terminal
